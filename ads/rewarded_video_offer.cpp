/*
 * Keeps the offer button's look in step with whether its placement has a video. Start binds the
 * look to the button and listens for presses; update then polls the SDK and passes the answer to
 * the look. The look's ready state is also what stops and restarts the polling.
 */
#include "ads/rewarded_video_offer.h"

#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/ui/button.h"
#include "platform/ads/video_ads.h"

namespace ads {

void RewardedVideoOffer::start() {
    auto* button = getComponent<engine::Button>();
    look_.bind(button);
    if (button == nullptr) {
        return;
    }
    const engine::Ref<RewardedVideoOffer> self(this);
    // Runs after the scene's own binding has started the show: the video is spent.
    click_ = button->onClick.subscribe([self] {
        if (self) {
            self->look_.show(false);
            self->sinceAsked_ = 0.0f;
        }
    });
}

void RewardedVideoOffer::update() {
    // Once a video is ready there is nothing to ask. The press handler turns this off again and
    // clears the timer, so the next question comes a full kPollSeconds later.
    if (look_.ready()) {
        return;
    }
    sinceAsked_ += engine::Time::unscaledDeltaTime();
    if (sinceAsked_ < kPollSeconds) {
        return;
    }
    sinceAsked_ = 0.0f;
    look_.show(platform::VideoAds::isReady(placement));
}

void RewardedVideoOffer::reflect(engine::Reflector& r) {
    r.field("placement", placement);
}

}  // namespace ads
