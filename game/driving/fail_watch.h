#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"
#include "engine/ui/text.h"

namespace game {

// Ends a drive that cannot go on: the shown vehicle sank below the lake surface, or has lain
// upside down for a while. Fails the run once, through the vehicle's goal trigger, which shows
// the game-over panel; leaving for the menu is the player's choice there.
class FailWatch : public engine::Script {
    ENGINE_COMPONENT(FailWatch)
public:
    // World height of the lake surface.
    float waterLevel = 0.0f;
    // Scaled seconds the vehicle must lie upside down, without a break, before the run fails.
    float upsideDownSeconds = 3.0f;
    // The vehicle counts as upside down while its up vector's y is below this.
    float upsideDownLimit = 0.0f;
    // Set once the run has been failed; nothing is watched after that.
    bool failed = false;
    // Tells the player why the run ended (the game-over panel's subtitle); optional.
    engine::Ref<engine::Text> reasonText;

    void update() override;

    // Watches again from scratch, as after the vehicle was put back on the road.
    void rearm();
    // Whether a vehicle with this up vector counts as upside down.
    bool upsideDown(const engine::Vector3& up) const { return up.y < upsideDownLimit; }

    void reflect(engine::Reflector& r) override;

private:
    void fail(engine::GameObject& car, const char* why);

    bool upsideDown_ = false;
    double upsideDownSince_ = 0.0;
};

}  // namespace game
