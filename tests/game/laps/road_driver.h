#pragma once

#include <string>
#include <vector>

#include "engine/math/math.h"
#include "game/world/road_curve.h"

namespace laps {

// How a drive of one level ended.
enum class DriveOutcome {
    Finished,  // the goal trigger fired
    Failed,    // the game ended the run (the lake, lying upside down)
    TimedOut,  // still driving when the time limit ran out
    NoLevel,   // the scene, the level's road or the vehicle could not be had
};

const char* outcomeName(DriveOutcome outcome);

struct DriveResult {
    DriveOutcome outcome = DriveOutcome::NoLevel;
    // Scaled game time from the moment the driving controls show to the goal, as the run timer
    // counts it; on any other outcome, how long was driven.
    double seconds = 0.0;
    // The vehicle root's name ("Buggy"), once the scene has shown it.
    std::string vehicle;
    // Metres of the road covered, and the furthest the vehicle strayed from its centreline.
    float covered = 0.0f;
    float roadLength = 0.0f;
    float worstOffset = 0.0f;
    // Times the driver backed up to get free.
    int recoveries = 0;
    std::string detail;
};

struct DriveOptions {
    double frameSeconds = 1.0 / 60.0;
    double timeLimitSeconds = 240.0;
};

// The steering and pedals a driver chooses from what it sees; pure data so it can be checked
// on its own.
struct DriverView {
    engine::Vector3 position{0.0f};
    engine::Vector3 forward{0.0f, 0.0f, 1.0f};
    engine::Vector3 right{1.0f, 0.0f, 0.0f};
    float speedKmh = 0.0f;
    float steerDegrees = 0.0f;
};

struct DriverKeys {
    bool accelerate = false;
    bool brake = false;
    bool left = false;
    bool right = false;
};

// Follows a road's centreline with a pure-pursuit steer and a speed limit from the curvature
// ahead, and backs up with the wheels turned the other way when it stops making headway.
class RoadFollower {
public:
    explicit RoadFollower(std::vector<game::RoadStation> stations);

    DriverKeys step(const DriverView& view, double dt);

    // Distance along the road of the station the vehicle is nearest to.
    float progress() const;
    float length() const;
    // Horizontal distance from the centreline at the last step.
    float offset() const { return offset_; }
    int recoveries() const { return recoveries_; }
    // The speed the road allows at a distance along it, from the bends within braking reach.
    float speedLimitKmh(float along, float speedKmh) const;

private:
    void track(const engine::Vector3& position);
    engine::Vector3 pointAt(float along) const;

    std::vector<game::RoadStation> stations_;
    // Unsigned curvature (1/m) at each station, from the heading change around it.
    std::vector<float> curvature_;
    size_t nearest_ = 0;
    float offset_ = 0.0f;
    // Headway watch: the progress a while ago, and the backing up under way.
    double sinceCheck_ = 0.0;
    float progressAtCheck_ = 0.0f;
    engine::Vector3 positionAtCheck_{0.0f};
    bool started_ = false;
    double reverseLeft_ = 0.0;
    bool reverseSteerRight_ = false;
    int recoveries_ = 0;
};

// The road of a level, with the goal as its last station, from the driving world's layout.
std::vector<game::RoadStation> levelRoad(int level);

// Drives level `level` (1-based) with vehicle `vehicle` (1-based, the garage's order) in the
// shipped driving scene, headless on the null render device, with the player's keys and a
// tap on the objective's OK. Sets up and tears down the engine's process-wide state, so it
// runs best in a process of its own.
DriveResult driveLevel(int level, int vehicle, const DriveOptions& options = {});

}  // namespace laps
