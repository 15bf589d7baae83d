#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "game/driving/ghost_file.h"
#include "game/driving/ghost_model.h"
#include "game/driving/ghost_track.h"
#include "game/driving/run_timer.h"

namespace game {

// The ghost of the level's best run: records the shown vehicle while the run timer runs, keeps
// the run as the level's ghost when it beats the best time, and plays the kept ghost back in
// step with the timer as a translucent copy of its vehicle under the scene-root object "Ghost".
class GhostCar : public engine::Script {
    ENGINE_COMPONENT(GhostCar)
public:
    static constexpr const char* kGhostObject = "Ghost";

    // The run's timer; when null, the RunTimer on this object.
    engine::Ref<RunTimer> timer;
    // Vehicle roots in vehicle order; when empty, those of the driving level controller.
    std::vector<engine::Ref<engine::GameObject>> Cars;
    // How much of the ghost shows (its materials' alpha).
    float opacity = 0.35f;

    // Called when the level is completed in `seconds`, before the new best time is stored:
    // keeps this run as the level's ghost when it is faster than "BestTimeN" (or there is none)
    // and it was recorded whole. True when the ghost was saved.
    bool runCompleted(int level, double seconds);
    // The same for this run's level and the timer's time.
    void SaveRun();

    // Whether the "Ghost" object is out and moving.
    bool playing() const;
    // The ghost being played, if one was loaded.
    const GhostRun* ghost() const { return ghost_ ? &*ghost_ : nullptr; }
    const GhostRecorder& recorder() const { return recorder_; }
    // Where the ghosts live: beside the save, or nowhere for a store held in memory.
    static std::filesystem::path ghostDirectory();

    void awake() override;
    void start() override;
    void lateUpdate() override;
    void onDestroy() override;
    void reflect(engine::Reflector& r) override;

private:
    RunTimer* runTimer() const;
    engine::GameObject* carFor(int vehicle) const;
    void loadGhost();
    void record(const RunTimer& t);
    void play(const RunTimer& t);

    int level_ = 0;
    int vehicle_ = 0;
    engine::Ref<engine::GameObject> car_;
    GhostWheels carWheels_;
    AngleUnwrap frontSpin_;
    AngleUnwrap rearSpin_;
    GhostRecorder recorder_;
    bool recordedEnd_ = false;

    std::optional<GhostRun> ghost_;
    engine::Ref<engine::GameObject> ghostRoot_;
    GhostWheels ghostWheels_;
    double ghostEnd_ = 0.0;
};

}  // namespace game
