#pragma once

#include <string_view>

namespace platform {

// The "share via" sheet for a piece of text. On a phone it is the chooser a send intent opens;
// on this build the intent goes through the recorded Java stand-ins (platform/android_intent.h)
// and the desktop puts the text on the clipboard.
class ShareSheet {
public:
    // Builds the text/plain send intent with subject and text and starts a chooser titled
    // `title`, as the game's share routine does.
    static void shareText(std::string_view subject, std::string_view text,
                          std::string_view title = "Share Via");
    // What a desktop does when a send chooser starts: subject, a new line and text onto the
    // clipboard, and the engine line "share: SUBJECT | TEXT".
    static void presentOnDesktop(std::string_view subject, std::string_view text);
};

}  // namespace platform
