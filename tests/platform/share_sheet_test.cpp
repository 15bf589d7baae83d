/*
 * Checks that shared text passes through the expected Java calls and ends up on a clipboard the
 * test can read. ShareSheet::shareText builds a send intent, wraps it in a chooser and starts it,
 * and the first test compares the recorded calls, the clipboard and the engine log. The second
 * drives the Java objects directly, to show that they keep intent state and that starting a view
 * intent shares nothing.
 */
#include "platform/share_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "platform/android_intent.h"
#include "platform/clipboard.h"

namespace platform {
namespace {

using engine::Log;

class ShareSheetTest : public ::testing::Test {
protected:
    ShareSheetTest() {
        Log::setStderrEnabled(false);
        Log::clearCapture();
        // The first test compares the whole call log, so calls left by earlier tests would make it
        // fail.
        clearJavaCallLog();
        Clipboard::install(&clipboard);
    }
    ~ShareSheetTest() override {
        // Runs before the clipboard member is destroyed, so the process is not left pointing at a
        // dead object.
        Clipboard::install(nullptr);
        Log::setStderrEnabled(true);
    }

    InProcessClipboard clipboard;
};

TEST_F(ShareSheetTest, SharingRecordsTheIntentCallsInOrderAndFillsTheClipboard) {
    const std::string text =
        "Climb hills in Slopester! "
        "https://play.google.com/store/apps/details?id=com.slopester.game";
    ShareSheet::shareText("Slopester", text);
    const std::vector<std::string> calls = javaCallLog();
    // Intent@1 is the send intent and Intent@2 the chooser around it. The full list is compared,
    // so an extra, lost or reordered call fails, reads of static fields included.
    const std::vector<std::string> want = {
        "new android.content.Intent@1()",
        R"(android.content.Intent.ACTION_SEND -> "android.intent.action.SEND")",
        R"(android.content.Intent@1.setAction("android.intent.action.SEND"))",
        R"(android.content.Intent@1.setType("text/plain"))",
        R"(android.content.Intent.EXTRA_SUBJECT -> "android.intent.extra.SUBJECT")",
        R"(android.content.Intent@1.putExtra("android.intent.extra.SUBJECT", "Slopester"))",
        R"(android.content.Intent.EXTRA_TEXT -> "android.intent.extra.TEXT")",
        R"(android.content.Intent@1.putExtra("android.intent.extra.TEXT", ")" + text + "\")",
        R"(android.content.Intent.createChooser(android.content.Intent@1, "Share Via") -> )"
        "android.content.Intent@2",
        "currentActivity.startActivity(android.content.Intent@2)",
    };
    EXPECT_EQ(calls, want);
    EXPECT_EQ(clipboard.text(), "Slopester\n" + text);
    EXPECT_EQ(Log::count("[engine] share: Slopester | " + text), 1u);
}

TEST_F(ShareSheetTest, TheStandInsKeepIntentStateAndOnlyASendStartsTheSheet) {
    AndroidJavaClass intentClass("android.content.Intent");
    AndroidJavaObject view("android.content.Intent", intentClass.getStatic("ACTION_VIEW"));
    // Stored under the constant but read back below by its literal key, which checks the
    // constant's value as well as the stored extra.
    view.call("putExtra", intentClass.getStatic("EXTRA_TEXT"), "not shared");
    EXPECT_EQ(view.call("getAction").asString(), "android.intent.action.VIEW");
    EXPECT_EQ(view.call("getStringExtra", "android.intent.extra.TEXT").asString(), "not shared");
    currentActivity().call("startActivity", view);
    EXPECT_EQ(clipboard.text(), "");
    EXPECT_EQ(Log::count("[engine] share:"), 0u);

    // An unknown field gives a null object and a log entry instead of stopping the program.
    EXPECT_TRUE(intentClass.getStatic("ACTION_SHARE_EVERYTHING").isNull());
    EXPECT_EQ(Log::count("no static field android.content.Intent.ACTION_SHARE_EVERYTHING"), 1u);

    // A send intent started without a chooser still reaches the sheet.
    AndroidJavaObject send("android.content.Intent", intentClass.getStatic("ACTION_SEND"));
    send.call("putExtra", intentClass.getStatic("EXTRA_TEXT"), "just text");
    currentActivity().call("startActivity", send);
    // No subject was put in, so the clipboard holds the text alone, without the line break that
    // joins the two in the test above.
    EXPECT_EQ(clipboard.text(), "just text");
}

}  // namespace
}  // namespace platform
