/*
 * Hands a subject and body to the platform's share sheet, and opens a store link on request. Both
 * texts are reflected fields, so scene data can replace the defaults.
 */
#include "game/screens/share_and_rate.h"

#include "engine/core/application.h"
#include "engine/core/field_traits.h"
#include "platform/links.h"
#include "platform/share_sheet.h"

namespace game {

// The shared body defaults to the rating link, while RateUs opens a separate one.
ShareAndRate::ShareAndRate() : body(platform::Links::get().rate) {}

void ShareAndRate::OnAndroidTextSharingClick() {
    startRoutine(shareText());
}

void ShareAndRate::OniOSTextSharingClick() {}

void ShareAndRate::RateUs() {
    engine::Application::openURL(platform::Links::get().shareStore);
}

engine::Routine ShareAndRate::shareText() {
    // The texts are read after this wait, so changes made earlier in the frame are included.
    co_await engine::endOfFrame();
    platform::ShareSheet::shareText(subject, body, kChooserTitle);
}

void ShareAndRate::reflect(engine::Reflector& r) {
    r.field("subject", subject).field("body", body);
    r.op("OnAndroidTextSharingClick", &ShareAndRate::OnAndroidTextSharingClick)
        .op("OniOSTextSharingClick", &ShareAndRate::OniOSTextSharingClick)
        .op("RateUs", &ShareAndRate::RateUs);
}

}  // namespace game
