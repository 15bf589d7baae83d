#pragma once

namespace ads {

// The garage's reward for a watched video: +400 cash and the success panel. Nothing happens
// when no garage is live.
void grantReward();
// The garage's panel for "no video available".
void showRewardedFailed();

}  // namespace ads
