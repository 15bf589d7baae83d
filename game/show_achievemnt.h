#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace game {

// A 2D object that opens the game services' achievements view when pressed, signing the player
// in first when needed.
class ShowAchievemnt : public engine::Script {
    ENGINE_COMPONENT(ShowAchievemnt)
public:
    // The object's 2D collider: a box in its own x-y plane, centred on it and scaled with it.
    engine::Vector2 colliderSize{1.0f, 1.0f};

    void update() override;
    void reflect(engine::Reflector& r) override;

private:
    bool pressedOnThis() const;
};

}  // namespace game
