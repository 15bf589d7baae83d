#pragma once

#include <string>

#include "ads/rewarded_offer_look.h"
#include "ads/video.h"
#include "engine/core/component.h"
#include "engine/core/event.h"

namespace ads {

// The garage's video offer button, whose press plays the video-ads placement of `Video`: it is
// pressable only while that placement has a video ready. While none is, it asks the SDK again
// every kPollSeconds, which also starts a new load after a placement found no fill.
class RewardedVideoOffer : public engine::Script {
    ENGINE_COMPONENT(RewardedVideoOffer)
public:
    static constexpr float kPollSeconds = 0.5f;

    std::string placement = Video::kPlacement;

    void start() override;
    void update() override;
    bool videoReady() const { return look_.ready(); }

    void reflect(engine::Reflector& r) override;

private:
    RewardedOfferLook look_;
    float sinceAsked_ = kPollSeconds;
    engine::Subscription click_;
};

}  // namespace ads
