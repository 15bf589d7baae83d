#include "platform/ads/reward_events.h"

namespace platform {

engine::Event<>& rewardGranted() {
    static engine::Event<> event;
    return event;
}

engine::Event<>& rewardFailed() {
    static engine::Event<> event;
    return event;
}

}  // namespace platform
