/*
 * Flips a run-wide choice between 0 and 1 on a press, and enables the sibling CombinedShadows when
 * it is 0.
 */
#include "rendering/shadows/switch_features.h"

#include "engine/core/field_traits.h"
#include "engine/input/input.h"
#include "rendering/shadows/combined_shadows.h"

namespace rendering {

std::string SwitchFeatures::GetCurrentFeatureString() {
    return engine::FeatureChoice::describe();
}

void SwitchFeatures::awake() {
    fastShadows = getComponent<CombinedShadows>();
}

void SwitchFeatures::update() {
    bool pressed = engine::Input::getButtonDown(kButton);
    // Space and a new touch in the same frame are one press.
    if (engine::Input::getKeyDown(engine::KeyCode::Space)) {
        pressed = true;
    } else if (engine::Input::touchCount() > 0 &&
               engine::Input::getTouch(0).phase == engine::TouchPhase::Began) {
        pressed = true;
    }
    if (pressed) {
        // Steps 0 to 1 and back to 0, at most once a frame however many inputs fire.
        selection() = (selection() + 1) % 2;
    }
    // Applied each frame rather than on a press, so a choice kept from an earlier scene takes
    // effect at the first update.
    if (fastShadows) {
        fastShadows->setEnabled(selection() == 0);
    }
}

void SwitchFeatures::reflect(engine::Reflector& r) {
    r.field("fastShadows", fastShadows).field("selection", selection());
}

}  // namespace rendering
