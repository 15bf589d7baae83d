/*
 * Switches a button and its label between a ready and an unavailable look, using the text and
 * colour that bind() saved.
 */
#include "ads/rewarded_offer_look.h"

#include "engine/core/game_object.h"

namespace ads {

void RewardedOfferLook::bind(engine::Button* button) {
    button_ = button;
    label_ = nullptr;
    if (button != nullptr) {
        if (engine::Text* text = button->gameObject().getComponentInChildren<engine::Text>(true)) {
            label_ = text;
            readyText_ = text->text;
            readyColor_ = text->color;
        }
    }
    // show() ignores a call that changes nothing, so the flag is set to true first to make the "no
    // video" look apply.
    ready_ = true;
    show(false);
}

void RewardedOfferLook::show(bool ready) {
    if (ready == ready_) {
        return;
    }
    ready_ = ready;
    if (engine::Button* b = button_.get()) {
        b->setInteractable(ready);
    }
    if (engine::Text* t = label_.get()) {
        t->text = ready ? readyText_ : kNoVideoText;
        // Starting from the saved colour keeps the dimming from compounding: alpha 1.0 becomes
        // 0.45, then 1.0 again when ready.
        t->color = readyColor_;
        if (!ready) {
            t->color.a *= kDimmedAlpha;
        }
    }
}

}  // namespace ads
