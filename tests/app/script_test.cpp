/*
 * Checks how script text becomes actions and how a player then works through them. The parsing
 * tests feed whole scripts, single lines and member names to the parser and look at the resulting
 * fields or at the error text, which names the offending line. The last test goes further: it
 * hands a parsed script to a player and calls beforeFrame by hand, logging lines between the
 * calls. Log capture is shared by the whole process, so that test clears it before and after.
 */
#include "app/script.h"

#include <gtest/gtest.h>

#include "app/script_player.h"
#include "engine/core/log.h"

namespace {

using Kind = app::ScriptAction::Kind;

TEST(ScriptParse, ReadsTheDocumentedActions) {
    const std::string text = R"(# a tour
wait 3.5                         # seconds
frames 10
click op:MainMenu.Play
key down Up
key up Up
key press Escape
pointer down 10 20
touch move 1 30 40
call GameOverSimulation.Gameover
call Levelselection.LoadLevel(3)
set int TotalEarning 1001
set string 1 "1 0"
screenshot menu.png
expect scene MainMenu
expect active field:VehicleSelection.lockedImage false
expect text field:VehicleSelection.totalEarningTxt " $ 400"
expect field GamePlay.cameraPosition 2
expect int TotalEarning 400
expect string 1 "1 0"
expect absent texture
expect screen 1344 756
expect log "Level Completed"
expect log "Load" 1
quit
)";
    auto r = app::parseScript(text);
    ASSERT_EQ(r.error, "");
    const auto& a = r.script.actions;
    // The text has 25 lines and the first holds only a comment, so 24 actions remain and action i
    // comes from line i + 2.
    ASSERT_EQ(a.size(), 24u);
    EXPECT_EQ(a[0].kind, Kind::Wait);
    EXPECT_DOUBLE_EQ(a[0].number, 3.5);
    EXPECT_EQ(a[0].line, 2);
    EXPECT_EQ(a[1].count, 10);
    EXPECT_EQ(a[2].target, "op:MainMenu.Play");
    EXPECT_EQ(a[5].kind, Kind::KeyPress);
    EXPECT_EQ(a[5].text, "Escape");
    EXPECT_EQ(a[7].kind, Kind::TouchMove);
    EXPECT_EQ(a[7].id, 1);
    EXPECT_EQ(a[7].y, 40);
    EXPECT_EQ(a[9].target, "Levelselection.LoadLevel");
    EXPECT_EQ(a[9].argument, "3");
    EXPECT_EQ(a[11].text, "1 0");
    EXPECT_EQ(a[14].flag, false);
    EXPECT_EQ(a[15].text, " $ 400");
    EXPECT_EQ(a[22].kind, Kind::ExpectLog);
    // The flag tells whether the script gave a count: "Load" 1 sets it, while "Level Completed" at
    // index 21 has none and leaves it false.
    EXPECT_TRUE(a[22].flag);
    EXPECT_EQ(a[22].count, 1);
    EXPECT_FALSE(a[21].flag);
    EXPECT_EQ(a[23].kind, Kind::Quit);
    EXPECT_EQ(a[23].line, 25);
}

TEST(ScriptParse, MalformedLinesNameTheirLineNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"wait\n", "line 1:"},
        {"frames 3\nwait soon\n", "line 2:"},
        {"\n\n# only comments\njump 3\n", "line 4: unknown action \"jump\""},
        {"frames -1\n", "line 1:"},
        {"key hold Up\n", "line 1: key takes down, up or press"},
        {"pointer down 1\n", "line 1:"},
        {"touch begin 1 2 x\n", "line 1:"},
        {"call GamePlay\n", "line 1: call takes"},
        {"set int Level many\n", "line 1:"},
        {"set float Level 1\n", "line 1: set takes int or string"},
        {"screenshot ../escape.png\n", "line 1: \"../escape.png\" is not a plain file name"},
        {"screenshot .hidden\n", "line 1:"},
        {"expect active Panel maybe\n", "line 1:"},
        {"expect text Label \"unclosed\n", "line 1: unclosed quote"},
        {"expect field GamePlay 2\n", "line 1:"},
        {"expect int Level 1.5\n", "line 1:"},
        {"expect log \"a\" x\n", "line 1:"},
        {"expect weather sunny\n", "line 1: unknown expectation"},
        {"quit now\n", "line 1:"},
        // A verb alone used to read past the line's words.
        {"click\n", "line 1: expected 1 word(s)"},
        {"key\n", "line 1:"},
        {"pointer\n", "line 1:"},
        {"touch\n", "line 1:"},
        {"call\n", "line 1:"},
        {"set\n", "line 1:"},
        {"expect\n", "line 1:"},
        {"screenshot\n", "line 1:"},
    };
    for (const Case& c : cases) {
        auto r = app::parseScript(c.text);
        EXPECT_NE(r.error.find(c.error), std::string::npos)
            << "script: " << c.text << "error: " << r.error;
    }
}

TEST(ScriptParse, QuotedWordsKeepBlanksEscapesAndHashes) {
    std::vector<std::string> words;
    // The first hash stands inside quotes and belongs to the word; the second stands outside and
    // starts a comment. That leaves four words: expect, text, A and the quoted one with its
    // escaped quotes resolved.
    ASSERT_TRUE(app::tokenizeScriptLine(R"(expect text A "say \"hi\" # not a comment" # comment)",
                                        words, nullptr));
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[3], "say \"hi\" # not a comment");
}

TEST(ScriptParse, MemberNames) {
    struct Case {
        const char* text;
        bool ok;
        const char* type;
        const char* member;
        const char* arg;
    };
    // A null arg stands for a name without parentheses. A.B() is different: its argument is
    // present but empty, so the two forms must not be merged.
    const Case cases[] = {
        {"MainMenu.Play", true, "MainMenu", "Play", nullptr},
        {"Levelselection.LoadLevel(3)", true, "Levelselection", "LoadLevel", "3"},
        {"A.B()", true, "A", "B", ""},
        {"NoDot", false, "", "", nullptr},
        {"A.B(3", false, "", "", nullptr},
        {"A.B;rm", false, "", "", nullptr},
        {".B", false, "", "", nullptr},
    };
    for (const Case& c : cases) {
        auto m = app::parseMemberName(c.text);
        ASSERT_EQ(m.has_value(), c.ok) << c.text;
        // A rejected name yields an empty optional, which must not be dereferenced below.
        if (!c.ok) {
            continue;
        }
        EXPECT_EQ(m->type, c.type);
        EXPECT_EQ(m->member, c.member);
        EXPECT_EQ(m->argument.has_value(), c.arg != nullptr) << c.text;
        if (c.arg != nullptr) {
            EXPECT_EQ(*m->argument, c.arg);
        }
    }
}

}  // namespace

namespace {

// A long session drops old log entries; what a script expects is still counted exactly.
TEST(ScriptPlayerLog, ExpectLogCountsLinesTheCaptureNoLongerKeeps) {
    // Keeps the 5000 lines logged below out of the test's own output.
    engine::Log::setStderrEnabled(false);
    engine::Log::clearCapture();
    // Logged before the player exists and still expected once, so the count must not begin with
    // the player's construction.
    engine::Log::info("garage opened");
    const app::ScriptParseResult parsed =
        app::parseScript("frames 1\nexpect log \"garage opened\" 1\nexpect log \"tick\" 5000\n");
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    app::ScriptPlayer player(parsed.script, ".", nullptr);
    // This call takes up "frames 1" and leaves the player waiting for that frame, so the
    // expectations are not looked at until the next call.
    ASSERT_EQ(player.beforeFrame(), app::ScriptPlayer::Status::Running);
    for (int i = 0; i < 5000; ++i) {
        engine::Log::info("tick");
    }
    // Both expectations are checked in this one call, after the ticks have pushed out older
    // entries. Counting only the entries still kept would miss "garage opened" or give fewer than
    // 5000 ticks.
    EXPECT_EQ(player.beforeFrame(), app::ScriptPlayer::Status::Finished) << player.message();
    engine::Log::clearCapture();
}

}  // namespace
