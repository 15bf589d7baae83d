#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/physics/rigidbody.h"
#include "vehicle/drive_input.h"
#include "vehicle/drivetrain.h"
#include "vehicle/raycast_rig.h"
#include "vehicle/vehicle_tuning.h"
#include "vehicle/wheel_visuals.h"

namespace engine {
class PhysicsWorld;
}  // namespace engine

namespace vehicle {

// Drives its object's Rigidbody as a raycast vehicle with the named tuning: engine and
// automatic gearbox, brakes and reverse, speed-limited steering, handbrake, anti-roll,
// downforce and a top speed, from the on-screen controls, the keyboard or the game pad. Its
// wheel models follow the wheels every frame.
class VehicleController : public engine::Script {
    ENGINE_COMPONENT(VehicleController)
public:
    VehicleController();
    ~VehicleController() override;

    // The tuning's name: vehicles/base.json merged with vehicles/NAME.json.
    std::string tuning;
    // Wheel models: front left, front right, rear left, rear right, then any further rear
    // pairs (left, right).
    std::vector<engine::Ref<engine::GameObject>> wheels;
    // The on-screen controls. When set, the vehicle listens only while it is shown and otherwise
    // brakes to a stop and holds still; when null the keyboard and game pad always drive.
    engine::Ref<engine::GameObject> controls;

    // The first live, active and enabled controller: the vehicle being shown.
    static VehicleController* current();

    // km/h along the vehicle, negative when going backwards.
    float speed() const { return speed_; }
    // 1..n forward, -1 in reverse.
    int gear() const { return drivetrain_ ? drivetrain_->gear() : 1; }
    float rpm() const { return drivetrain_ ? drivetrain_->rpm() : 0.0f; }
    // Degrees the front wheels are turned, positive to the right.
    float steerAngle() const;
    // Whether the raycast vehicle exists (it is made at the first physics step).
    bool isDriving() const { return rig_ != nullptr; }
    // The tuning in use, once loaded.
    const VehicleTuning* activeTuning() const { return loaded_ ? &*loaded_ : nullptr; }

    // Everything the vehicle carries from one physics step to the next: the body, the wheels
    // and suspension, the engine and gear, the eased steering. Fixed size.
    struct State {
        engine::Rigidbody::Snapshot body;
        RigSnapshot rig;
        Drivetrain::State drivetrain;
        float steer = 0.0f;
        float speed = 0.0f;
        bool reversing = false;
        bool valid = false;

        // Every wheel was on the ground.
        bool onItsWheels() const;
    };
    // Invalid while the vehicle is not driving.
    State state() const;
    // Puts the vehicle back as `s` found it; the same state and the same inputs give the same
    // run. False, changing nothing, when the state does not fit this vehicle as it is now.
    bool restore(const State& s);

    void onEnable() override;
    void update() override;
    void lateUpdate() override;
    void onDisable() override;
    void onDestroy() override;
    void reflect(engine::Reflector& r) override;

private:
    void subscribe();
    void unsubscribe();
    void releaseRig();
    void beforeStep(float dt);
    bool build(engine::PhysicsWorld& world, engine::Rigidbody& body);
    std::vector<WheelMount> mountWheels(const engine::Rigidbody& body) const;
    DriveInput readInput(bool* driverless) const;
    void drive(const DriveInput& input, bool driverless, float dt);
    void placeWheels();

    float speedProperty() const { return speed_; }
    int gearProperty() const { return gear(); }
    float rpmProperty() const { return rpm(); }
    void setReadOnly(float);
    void setReadOnlyInt(int);

    std::unique_ptr<RaycastRig> rig_;
    std::optional<VehicleTuning> loaded_;
    // The tuning that failed to load or build, so the error is logged once.
    std::optional<std::string> failedTuning_;
    std::unique_ptr<Drivetrain> drivetrain_;
    WheelVisuals visuals_;
    std::vector<WheelMount> mounts_;
    std::vector<WheelCommand> commands_;
    engine::Ref<engine::Rigidbody> body_;
    DriveInput input_;
    bool driverless_ = false;
    int64_t inputFrame_ = -1;
    engine::PhysicsWorld* world_ = nullptr;
    // Our handler on world_'s step; inactive once that world (and its event) is gone.
    engine::Subscription step_;
    bool missingBodyTold_ = false;
    bool live_ = false;
    bool reversing_ = false;
    float steer_ = 0.0f;  // radians, eased towards the input
    float speed_ = 0.0f;
};

}  // namespace vehicle
