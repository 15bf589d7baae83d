/*
 * Shares text in two ways: shareText() builds a send intent and starts a chooser for it, while
 * presentOnDesktop() joins subject and text for the clipboard and logs them.
 */
#include "platform/share_sheet.h"

#include <string>

#include "engine/core/log.h"
#include "platform/android_intent.h"
#include "platform/clipboard.h"

namespace platform {

void ShareSheet::shareText(std::string_view subject, std::string_view text,
                           std::string_view title) {
    AndroidJavaClass intentClass("android.content.Intent");
    AndroidJavaObject intent("android.content.Intent");
    intent.call("setAction", intentClass.getStatic("ACTION_SEND"));
    intent.call("setType", "text/plain");
    intent.call("putExtra", intentClass.getStatic("EXTRA_SUBJECT"), subject);
    intent.call("putExtra", intentClass.getStatic("EXTRA_TEXT"), text);
    // The chooser is a second intent wrapped around the first; starting it, not `intent`, is what
    // shows the title and the list of apps.
    const JavaValue chooser = intentClass.callStatic("createChooser", intent, title);
    currentActivity().call("startActivity", chooser);
}

void ShareSheet::presentOnDesktop(std::string_view subject, std::string_view text) {
    std::string clip(subject);
    // The new line goes in only between two non-empty parts: "Hi" and "there" give two lines,
    // while an empty subject gives just "there".
    if (!clip.empty() && !text.empty()) {
        clip += '\n';
    }
    clip += text;
    Clipboard::current().setText(clip);
    engine::Log::engineInfo("share: " + std::string(subject) + " | " + std::string(text));
}

}  // namespace platform
