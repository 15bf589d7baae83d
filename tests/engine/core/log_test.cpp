/*
 * Checks the three places a log line goes: the capture kept in memory, standard error and an
 * optional file. The tests log a few lines, step frames so that the lines carry different frame
 * numbers, and read each place back. Colour tags and special characters are treated differently in
 * each: the capture keeps the text as given, standard error drops or converts the tags, and the
 * file keeps the tags but escapes line breaks and tabs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "core_test_support.h"

namespace engine::core_test {
namespace {

using ::testing::ElementsAre;

using LogTest = CoreTest;

TEST_F(LogTest, CaptureKeepsEachEntryWithItsLevelAndFrame) {
    // Logged before any frame has run, so it carries frame 0.
    Log::info("garage opened");
    frames(2);
    Log::warning("low fuel");
    Log::error("garage closed");
    Log::engineError("something broke");

    const auto entries = Log::entries();
    // Stops the test on a wrong count, since the loop below uses the same index for the four
    // expected entries.
    ASSERT_EQ(entries.size(), 4u);
    struct Expected {
        int64_t frame;
        LogLevel level;
        const char* text;
    };
    const Expected expected[] = {
        {0, LogLevel::Info, "garage opened"},
        {2, LogLevel::Warning, "low fuel"},
        {2, LogLevel::Error, "garage closed"},
        {2, LogLevel::Error, "[engine] something broke"},
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(entries[i].frame, expected[i].frame);
        EXPECT_EQ(entries[i].level, expected[i].level);
        EXPECT_EQ(entries[i].text, expected[i].text);
    }
    // A count takes every entry that contains the text, whatever its level: here an info line and
    // an error line.
    EXPECT_EQ(Log::count("garage"), 2u);
    EXPECT_EQ(Log::count("[engine] "), 1u);
    EXPECT_FALSE(Log::contains("nothing like this"));
    Log::clearCapture();
    EXPECT_TRUE(Log::entries().empty());
}

TEST_F(LogTest, CaptureKeepsTheLatestEntriesAndWatchedCountsStayExact) {
    Log::info("engine started");
    // Set after the line was logged: watching starts from what the capture already holds, so that
    // line counts as 1.
    Log::watch("engine started");
    Log::watch("lap");
    // With the first line that is 101 entries more than the capture holds, so "engine started" and
    // laps 0 to 99 drop out.
    const size_t laps = Log::kCaptureLimit + 100;
    for (size_t i = 0; i < laps; ++i) {
        // The full stop ends the number, so a search for "lap 100." does not also find "lap
        // 1000.".
        Log::info("lap " + std::to_string(i) + ".");
    }

    const auto entries = Log::entries();
    ASSERT_EQ(entries.size(), Log::kCaptureLimit);
    EXPECT_EQ(entries.front().text, "lap 100.");
    EXPECT_EQ(entries.back().text, "lap " + std::to_string(laps - 1) + ".");
    // Watched texts count lines the capture no longer keeps, the first one included.
    EXPECT_EQ(Log::count("lap"), laps);
    EXPECT_EQ(Log::count("engine started"), 1u);
    // Others count what is kept.
    EXPECT_EQ(Log::count("lap 100."), 1u);
    EXPECT_EQ(Log::count("lap 99."), 0u);

    Log::clearCapture();
    // Clearing the capture also sets the watched counts back to zero.
    EXPECT_EQ(Log::count("lap"), 0u);
    Log::info("lap again");
    EXPECT_EQ(Log::count("lap"), 1u);
}

TEST_F(LogTest, ColourTagsBecomeTerminalColoursOrNothing) {
    struct Case {
        const char* text;
        const char* plain;
        const char* ansi;
    };
    // An unknown colour loses its opening tag, but its closing tag still becomes a reset. Text in
    // angle brackets that is not a complete colour tag passes through unchanged.
    const Case cases[] = {
        {"<color=green>ok</color>", "ok", "\x1b[32mok\x1b[0m"},
        {"a <color=red>b</color> c", "a b c", "a \x1b[31mb\x1b[0m c"},
        {"<color=mauve>x</color>", "x", "x\x1b[0m"},
        {"no tags < here >", "no tags < here >", "no tags < here >"},
        {"<color=green unclosed", "<color=green unclosed", "<color=green unclosed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(renderColourTags(c.text, false), c.plain);
        EXPECT_EQ(renderColourTags(c.text, true), c.ansi);
    }

    // Test output is a pipe, not a terminal: the tags are dropped, the capture keeps them.
    Log::setStderrEnabled(true);
    ::testing::internal::CaptureStderr();
    Log::info("<color=green>ok</color> done");
    Log::warning("careful");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Turned off again before the checks, so the rest of the test stays quiet.
    Log::setStderrEnabled(false);
    EXPECT_EQ(err, "[info] ok done\n[warning] careful\n");
    EXPECT_EQ(Log::entries().front().text, "<color=green>ok</color> done");
}

TEST_F(LogTest, LogFileHoldsFrameLevelAndTextSeparatedByTabs) {
    AssetDir dir;
    const std::string file = (dir.path() / "run.log").string();
    ASSERT_TRUE(Log::openFile(file));
    Log::info("before the first frame");
    Probe* p = spawn("P");
    p->whenUpdated = [](Probe&) {
        // Of the three frames just the second logs, so the file must show 2 for these lines and 3
        // for those written after the last frame.
        if (Time::frameCount() == 2) {
            Log::info("<color=green>fuel full</color>");
            Log::engineWarning("slow frame");
        }
    };
    frames(3);
    Log::error("the end");
    // Holds a real line break and a real tab, the two characters that separate entries and columns
    // in the file.
    Log::info("share: Hey\nthere\tfriend");
    // Closing writes out what is still buffered, so the file can be read back complete; the next
    // line must not appear in it.
    Log::closeFile();
    Log::info("after closing");

    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // The break and the tab are written as a backslash and a letter, so each entry stays on one
    // line with three columns.
    EXPECT_THAT(lines, ElementsAre("0\tinfo\tbefore the first frame",
                                   "2\tinfo\t<color=green>fuel full</color>",
                                   "2\twarning\t[engine] slow frame", "3\terror\tthe end",
                                   "3\tinfo\tshare: Hey\\nthere\\tfriend"));
    // The capture keeps the text as given.
    EXPECT_EQ(Log::count("Hey\nthere\tfriend"), 1u);
}

}  // namespace
}  // namespace engine::core_test
