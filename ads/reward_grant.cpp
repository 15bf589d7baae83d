/*
 * Raises the platform's granted and failed events, leaving the response to their subscribers.
 */
#include "ads/reward_grant.h"

#include "platform/ads/reward_events.h"

namespace ads {

void grantReward() {
    platform::rewardGranted().raise();
}

void showRewardedFailed() {
    platform::rewardFailed().raise();
}

}  // namespace ads
