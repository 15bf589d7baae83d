#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace game {

// Shares a short text about the game through the Android share sheet, and opens the game's
// store page.
class ShareAndRate : public engine::Script {
    ENGINE_COMPONENT(ShareAndRate)
public:
    static constexpr const char* kDefaultSubject =
        "Hey I am playing this awesome new game called Slopester, do give it try and enjoy \n";
    static constexpr const char* kChooserTitle = "Share Via";

    ShareAndRate();

    std::string subject = kDefaultSubject;
    std::string body;

    void OnAndroidTextSharingClick();
    void OniOSTextSharingClick();
    void RateUs();

    void reflect(engine::Reflector& r) override;

private:
    engine::Routine shareText();
};

}  // namespace game
