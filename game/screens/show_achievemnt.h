#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"

namespace game {

// A 2D object that opens the game services' achievements view when pressed, signing the player
// in first when needed.
class ShowAchievemnt : public engine::Script {
    ENGINE_COMPONENT(ShowAchievemnt)
public:
    // The object's 2D collider: a box in its own x-y plane, centred on it and scaled with it.
    engine::Vector2 colliderSize{1.0f, 1.0f};
    // Optional: the drawn button the collider is fitted over every frame, so the two line up
    // whatever the screen's shape does to the interface's layout.
    engine::Ref<engine::GameObject> button;

    void update() override;
    void reflect(engine::Reflector& r) override;

private:
    void fitToButton();
    bool pressedOnThis() const;
};

}  // namespace game
