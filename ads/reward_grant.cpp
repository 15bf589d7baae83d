#include "ads/reward_grant.h"

#include "game/vehicle_selection.h"

namespace ads {

void grantReward() {
    game::VehicleSelection* garage = game::VehicleSelection::instance.get();
    if (garage == nullptr) {
        return;
    }
    // The grant shows the success panel itself.
    garage->GiveReward();
}

void showRewardedFailed() {
    game::VehicleSelection* garage = game::VehicleSelection::instance.get();
    if (garage == nullptr) {
        return;
    }
    if (engine::GameObject* panel = garage->RewardedFailed.get()) {
        panel->setActive(true);
    }
}

}  // namespace ads
