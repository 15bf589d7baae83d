#include "platform/ads/reward_events.h"

#include "engine/core/context.h"

namespace platform {

// Held by the engine's context.
struct LiveRewardGranted {
    engine::Event<> value{};
};

engine::Event<>& rewardGranted() {
    return engine::Context::current().state<LiveRewardGranted>().value;
}

// Held by the engine's context.
struct LiveRewardFailed {
    engine::Event<> value{};
};

engine::Event<>& rewardFailed() {
    return engine::Context::current().state<LiveRewardFailed>().value;
}

}  // namespace platform
