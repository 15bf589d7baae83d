#pragma once

#include <array>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/text.h"
#include "game/driving/fail_watch.h"
#include "vehicle/vehicle_controller.h"

namespace game {

// Keeps the shown vehicle's last ten seconds of driving and, on Rewind, puts it back on its
// wheels a little earlier, so a flip on a steep climb costs seconds instead of the run. The
// level's own clock is not turned back.
class RunRewind : public engine::Script {
    ENGINE_COMPONENT(RunRewind)
public:
    // Ten seconds of states a quarter of a second apart.
    static constexpr int kCapacity = 40;
    static constexpr const char* kNothingToRewind = "Nothing to rewind to";

    // Scaled seconds of driving between two kept states.
    float interval = 0.25f;
    // Rewind puts back the newest upright state at least this many seconds of driving old.
    float minimumAge = 2.0f;
    // Re-armed after a rewind; its measure of upside down decides which states are upright.
    engine::Ref<FailWatch> failWatch;
    // Labels on the game-over panel and the pause menu that say when there is nothing to
    // rewind to; emptied once their panel closes.
    engine::Ref<engine::Text> gameOverNote;
    engine::Ref<engine::Text> pauseNote;

    void update() override;

    // Puts the vehicle back, hides the game-over panel and the pause menu, and lets the run
    // go on; with nothing to put back it only says so.
    void Rewind();

    // States kept now.
    int keptCount() const { return count_; }

    void reflect(engine::Reflector& r) override;

private:
    struct Kept {
        vehicle::VehicleController::State state;
        double at = 0.0;  // driving clock
    };

    vehicle::VehicleController* drivenVehicle() const;
    bool upright(const vehicle::VehicleController::State& s) const;
    // Index into the ring of the state Rewind would put back, or -1; `skipped` counts the
    // newer ones.
    int pick(int* skipped) const;
    void sayNothing();
    void clearClosedNotes();

    std::array<Kept, kCapacity> ring_{};
    int newest_ = -1;
    int count_ = 0;
    // Scaled seconds of driving so far, and since the latest kept state.
    double clock_ = 0.0;
    double sinceKept_ = 0.0;
    bool keepNext_ = true;
    engine::Ref<vehicle::VehicleController> vehicle_;
};

}  // namespace game
