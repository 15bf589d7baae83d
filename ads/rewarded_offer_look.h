#pragma once

#include <string>

#include "engine/core/ref.h"
#include "engine/math/math.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace ads {

// How a garage button that plays a rewarded video looks: its own label and colours while a video
// is ready; dimmed, not pressable and saying so while none is.
class RewardedOfferLook {
public:
    static constexpr const char* kNoVideoText = "No video right now";
    // Share of the label's alpha kept while no video is ready.
    static constexpr float kDimmedAlpha = 0.45f;

    // Takes the button's label (its first text) as the scene set it, and shows "no video".
    void bind(engine::Button* button);
    void show(bool ready);
    bool ready() const { return ready_; }

private:
    engine::Ref<engine::Button> button_;
    engine::Ref<engine::Text> label_;
    std::string readyText_;
    engine::Color readyColor_;
    bool ready_ = false;
};

}  // namespace ads
