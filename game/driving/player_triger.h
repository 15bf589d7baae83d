#pragma once

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

// On the player's vehicle: entering a goal (a trigger tagged "park") celebrates, uses the goal
// up and, 3.5 s later, hands the win to the driving level controller; also ends a run as failed.
class PlayerTriger : public engine::Script {
    ENGINE_COMPONENT(PlayerTriger)
public:
    static constexpr const char* kGoalTag = "park";
    static constexpr const char* kUsedGoalTag = "Untagged";
    static constexpr float kCelebrationSeconds = 3.5f;

    engine::Ref<engine::AudioSource> WinClap;

    void onTriggerEnter(engine::Collider& other) override;
    void Complete();
    void Fail();

    void reflect(engine::Reflector& r) override;
};

}  // namespace game
