#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/text.h"
#include "game/world/road_curve.h"

namespace game {

// Shows the driver where the level goes: an arrow that turns, relative to the view, towards a
// point a little further along the level's road, and the distance left along the road to the
// goal. Shown only while the level is driven: not during the intro, nor after the goal.
class GoalPointer : public engine::Script {
    ENGINE_COMPONENT(GoalPointer)
public:
    // A UI image drawn pointing up; turned about its centre.
    engine::Ref<engine::GameObject> arrow;
    // Reads "320 m".
    engine::Ref<engine::Text> distanceText;
    // Scaled seconds between readings.
    float interval = 0.25f;
    // How far along the road, past the vehicle's place on it, the arrow points.
    float lookAhead = 25.0f;

    void start() override;
    void update() override;

    // The driving view's compass heading, or the vehicle's when no view is on.
    static float viewHeading(const engine::GameObject& car);

    void reflect(engine::Reflector& r) override;

private:
    void show(bool shown);
    void refresh(const engine::GameObject& car);

    std::vector<RoadStation> road_;
    float goalDistance_ = 0.0f;
    float sinceReading_ = 0.0f;
    bool shown_ = true;
};

// Registers "texture.arrow" {size, color}: a white-edged arrow pointing up on a clear ground.
void registerGoalArrowTexture();

}  // namespace game
