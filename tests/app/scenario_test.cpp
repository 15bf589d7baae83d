// Scenario tests: the real executable, headless, on scripts and command lines.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "run_game.h"
#include "tests/app/stored_keys.h"

namespace {

using namespace testing_support;

struct LogLine {
    long frame;
    std::string level;
    std::string text;
};

// Splits each line at its first two tabs only, so the text may itself hold tabs. For
// "12\tX\tLoad", a is 2 and b is 4, which gives frame 12, level "X" and text "Load". A line must
// begin with a number, since std::stol throws otherwise.
std::vector<LogLine> readLog(const std::filesystem::path& p) {
    std::vector<LogLine> out;
    std::istringstream in(readFile(p));
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find('\t');
        const size_t b = line.find('\t', a + 1);
        out.push_back(
            {std::stol(line.substr(0, a)), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }
    return out;
}

// Adds nothing to the fixture; it only gives these tests their suite name.
class Scenario : public ScriptedRun {};

// Calls runGame directly because play would add a script and the null renderer. The run ends by
// its frame limit instead.
TEST_F(Scenario, BootsThroughSplashToTheMenu) {
    auto run = runGame({"--headless", "--frames", "400", "--data-dir", (dir / "data").string(),
                        "--log", (dir / "log.txt").string()},
                       dir);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> texts;
    long bootFrame = -1;
    long splashFrame = -1;
    for (const auto& l : readLog(dir / "log.txt")) {
        // Scene loads are matched by substring, so one of an unexpected scene also lands in the
        // list and fails the comparison. "Load" must be the whole text, which keeps out other
        // lines that merely contain the word.
        if (l.text.find("scene loaded") != std::string::npos || l.text == "Load") {
            texts.push_back(l.text);
        }
        if (l.text == "[engine] scene loaded: Boot") {
            bootFrame = l.frame;
        }
        if (l.text == "[engine] scene loaded: Splash") {
            splashFrame = l.frame;
        }
    }
    const std::vector<std::string> expected = {"[engine] scene loaded: Boot",
                                               "[engine] scene loaded: Splash", "Load",
                                               "[engine] scene loaded: MainMenu"};
    EXPECT_EQ(texts, expected);
    // Three seconds of game time at 60 frames a second.
    EXPECT_NEAR(splashFrame - bootFrame, 180, 2);
}

TEST_F(Scenario, ScriptOutcomesGiveTheirExitStatus) {
    struct Case {
        const char* script;
        int exitCode;
        const char* mentions;
    };
    // Status 0 means the script ran to its end or to quit, 1 that an expectation was not met, and
    // 2 that a line could not be parsed or carried out. The row with quit passes although its next
    // line names a scene that is not there, because nothing after quit is checked.
    const Case cases[] = {
        {"expect scene Boot\nwait 3.2\nexpect scene Splash\n", 0, ""},
        {"wait 1\nexpect scene Splash\n", 1, "expected scene \"Splash\", found scene \"Boot\""},
        {"expect int TotalEarning 400\n", 1, "expected 400, found no value"},
        {"frames 1\nwait later\n", 2, "line 2:"},
        {"expect active NoSuchThing true\n", 2, "line 1: no object named \"NoSuchThing\""},
        {"call NoSuchType.Go\n", 2, "line 1: no live NoSuchType"},
        {"call Loading.Missing\n", 2, "Loading has no operation Missing"},
        {"expect field Loading.nothing 1\n", 2, "line 1: Loading has no field nothing"},
        {"click op:MainMenu.Play\n", 2, "line 1:"},
        {"screenshot a.png\n", 2, "line 1: screenshots need the gl renderer"},
        {"quit\nexpect scene Nowhere\n", 0, ""},
        {"background\nclick op:MainMenu.Play\n", 2, "line 2: the app is in the background"},
        {"background\nwait 5\nforeground\nexpect scene Boot\n", 0, ""},
        // The null device is swapped too; the game goes on through its scene loads.
        {"wait 2\nlose-context\nbackground\nlose-context\nforeground\nwait 3.5\n"
         "expect scene MainMenu\nexpect log \"GL context lost\" 2\n",
         0, ""},
        {"lose-context now\n", 2, "line 1: expected 0 word(s) after \"lose-context\""},
    };
    for (const Case& c : cases) {
        // All cases run in the same data folder, so a row that wrote to the store would be seen by
        // the rows after it.
        auto run = play(c.script);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.script << run.output;
        EXPECT_NE(run.output.find(c.mentions), std::string::npos) << c.script << run.output;
    }
}

TEST_F(Scenario, ObjectsAndFieldsAreReachableByEveryNamingForm) {
    auto run = play(
        "wait 3.2\n"
        "expect scene Splash\n"
        "expect active /Canvas/LoadingBar true\n"
        "expect active LoadingBar true\n"
        "expect active field:Splash.slide true\n"
        "expect field Splash.speed 0.5\n"
        "expect field Splash.slide \"/Canvas/LoadingBar\"\n"
        "expect text Title Slopester\n"
        "call Splash.setEnabled(false)\n");
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("line 9: Splash has no operation setEnabled"), std::string::npos)
        << run.output;
}

// A rewarded video's countdown, like every clock of the game, stands still while the app is
// away: 30 s in the background pay nothing, run no frame, and the ad plays out on return.
TEST_F(Scenario, TheBackgroundStopsAnAdMidwayAndRunsNoFrame) {
    // The ad has run for 1 s when the app leaves and for 2 s at the second check, still too early
    // to pay. Five more seconds finish it. If the 30 s away counted, the reward would already be
    // active at the check after the return.
    const auto run = play(R"(expect scene Boot
wait 4.7
expect scene MainMenu
click op:MainMenu.Play
wait 4
click /Canvas/GaragePanel/WatchVideo
wait 1
background
wait 30
frames 10
expect active field:VehicleSelection.RewardedSuccess false
foreground
wait 1
expect active field:VehicleSelection.RewardedSuccess false
wait 5
expect active field:VehicleSelection.RewardedSuccess true
expect int TotalEarning 400
)",
                          {"--fixed-dt", "0.05", "--log", (dir / "log.txt").string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    long leftAt = -1;
    long backAt = -1;
    for (const auto& l : readLog(dir / "log.txt")) {
        if (l.text == "[engine] entered background: the game is stopped") {
            leftAt = l.frame;
        } else if (l.text == "[engine] entered foreground: the game runs again") {
            backAt = l.frame;
        }
    }
    // Both variables stay -1 when the log lacks the lines, and the equality below would then hold
    // by accident. This check rules that out.
    EXPECT_GT(leftAt, 0);
    // Equal frame numbers show that neither the 30 s wait nor the ten frames asked for in the
    // background advanced the game.
    EXPECT_EQ(backAt, leftAt);
}

TEST_F(Scenario, StoreWritesSurviveARestart) {
    // Both calls of play use the same data folder but separate processes, so the second can only
    // find the values on disk. The absent key shows that a key nobody set stays missing.
    ASSERT_EQ(play("set int TotalEarning 1001\nset string 1 \"1 0\"\nframes 1\n").exitCode, 0);
    auto run = play("expect int TotalEarning 1001\nexpect string 1 \"1 0\"\nexpect absent Level\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST_F(Scenario, AValueCommittedBeforeSigkillIsKept) {
    // The long wait keeps the game running after the write, so it cannot exit normally and save on
    // the way out.
    writeFile(dir / "script.txt", "set int Survivor 77\nwait 100000\n");
    pid_t pid = startGame({"--headless", "--render", "null", "--data-dir", (dir / "data").string(),
                           "--script", (dir / "script.txt").string()},
                          dir / "output.txt");
    const auto db = dir / "data" / "progress.db";
    bool committed = false;
    // Polls for at most 400 * 25 ms = 10 s and stops as soon as the key is in the store.
    for (int i = 0; i < 400 && !committed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        // The file must exist before storeHolds is asked, as the game may not have created it yet.
        committed = std::filesystem::exists(db) && storeHolds(db, "Survivor");
    }
    // The kill and the wait come before the assertion, so a failed test leaves no game process
    // behind. The wait also ensures that the old process is gone before the next one opens the
    // same store. Its result, 128 + 9 = 137 for SIGKILL, is not needed.
    kill(pid, SIGKILL);
    waitForExit(pid);
    ASSERT_TRUE(committed) << readFile(dir / "output.txt");
    auto run = play("expect int Survivor 77\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST_F(Scenario, GarbageAtTheStorePathIsMovedAsideAndTheGameStartsFresh) {
    std::filesystem::create_directories(dir / "data");
    const std::string garbage = "this is not a database, it is a shopping list\n";
    // The text is kept in a variable so that the file moved aside can be compared with it byte for
    // byte.
    writeFile(dir / "data" / "progress.db", garbage);
    auto run = play("expect absent TotalEarning\nset int TotalEarning 5\nframes 1\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(readFile(dir / "data" / "progress.db.corrupt-1"), garbage);
    EXPECT_NE(run.output.find("progress.db.corrupt-1"), std::string::npos) << run.output;
    // A second start shows that the replacement store was really written to disk and opens again.
    EXPECT_EQ(play("expect int TotalEarning 5\n").exitCode, 0);
}

TEST_F(Scenario, TheSameScriptGivesTheSameRun) {
    const std::string script = "wait 4.7\nexpect scene MainMenu\nframes 7\n";
    std::string logs[2];
    for (int i = 0; i < 2; ++i) {
        // The first run leaves a store behind; without removing it the second run would start from
        // different data.
        std::filesystem::remove_all(dir / "data");
        const auto log = dir / ("log" + std::to_string(i) + ".txt");
        ASSERT_EQ(play(script, {"--log", log.string()}).exitCode, 0);
        logs[i] = readFile(log);
    }
    // readFile returns an empty string for a file it cannot open, so two missing logs would
    // compare equal without this check.
    EXPECT_FALSE(logs[0].empty());
    EXPECT_EQ(logs[0], logs[1]);
}

// A fresh store, the menu to level 1, accelerate held to the goal: the reward comes 3.5 s after
// the arrival, Next opens level 2, and a second run of the same script is the same run.
TEST_F(Scenario, LevelOneFromAFreshStoreIsWonByHoldingAccelerate) {
    // The waits of 2.6 s and 1 s let each scene change finish before the next click. The 17 s wait
    // has to cover both the drive and the 3.5 s before the reward, because the expectations after
    // it are checked only once. The two counts of 1 also ensure that the frame numbers read from
    // the log below belong to single events.
    const std::string script = R"(wait 5.2
expect scene MainMenu
click op:MainMenu.Play
wait 2.6
click op:VehicleSelection.NextBtnFun
wait 2.6
click op:Levelselection.LoadLevel(1)
wait 1
expect scene GamePlay3a
expect active /Canvas/Controls false
click op:GamePlay.okObjective
expect active /Canvas/Controls true
key down Up
wait 17
expect log "collided" 1
expect log "Level Completed" 1
expect int TotalEarning 100
expect int wincount 1
expect int UnlockedLevel 2
click op:GamePlay.Next
wait 1
expect int Level 2
expect log "[engine] scene loaded: GamePlay3a" 2
expect active /HillWorld/Levels/Level2 true
)";
    std::vector<std::vector<LogLine>> logs;
    for (int i = 0; i < 2; ++i) {
        // Level 1 is won with 100 earned and level 2 unlocked, so a kept store would make the
        // second run's expectations fail.
        std::filesystem::remove_all(dir / "data");
        const auto log = dir / ("log" + std::to_string(i) + ".txt");
        auto run = play(script, {"--log", log.string()});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        logs.push_back(readLog(log));
    }
    long collided = -1;
    long completed = -1;
    for (const auto& l : logs[0]) {
        if (l.text == "collided") {
            collided = l.frame;
        } else if (l.text == "Level Completed") {
            completed = l.frame;
        }
    }
    // A missing "collided" line leaves -1 and ends the test here. A missing "Level Completed" line
    // fails the next check, as the difference is then negative.
    ASSERT_GE(collided, 0);
    EXPECT_NEAR(completed - collided, 210, 1) << "3.5 s of 60 Hz frames";
    // The sizes must match before the loop, which indexes both logs by the length of the first.
    ASSERT_EQ(logs[0].size(), logs[1].size());
    for (size_t i = 0; i < logs[0].size(); ++i) {
        EXPECT_EQ(logs[0][i].frame, logs[1][i].frame) << logs[0][i].text;
        EXPECT_EQ(logs[0][i].text, logs[1][i].text);
    }
}

// The scripts that ship with the game (the ./run tour, the first-run walk) play to their end.
TEST_F(Scenario, TheShippedScriptsPlayThrough) {
    struct Case {
        const char* script;
        const char* render;
        const char* scene;
    };
    // A null scene leaves out --scene, so the game starts where it does by default. Screenshots
    // need the gl renderer, which is why the scripts whose pictures are checked below run on it.
    const Case cases[] = {
        {"first_run.txt", "null", nullptr},
        {"demo.txt", "gl", nullptr},
        {"render_demo.txt", "gl", "RenderDemo"},
        {"shadow_demo.txt", "gl", "ShadowDemo"},
        {"groundcoat_demo.txt", "gl", "GroundcoatDemo"},
        {"effects_demo.txt", "gl", "EffectsDemo"},
    };
    for (const Case& c : cases) {
        // Only the save data is removed between cases. The shots folder is shared and kept, so the
        // pictures can be checked after the loop.
        std::filesystem::remove_all(dir / "data");
        std::vector<std::string> args = {"--headless",
                                         "--render",
                                         c.render,
                                         "--width",
                                         "640",
                                         "--height",
                                         "360",
                                         "--data-dir",
                                         (dir / "data").string(),
                                         "--screenshot-dir",
                                         (dir / "shots").string(),
                                         "--script",
                                         std::string(SLOPESTER_ASSET_DIR) + "/scripts/" + c.script};
        if (c.scene != nullptr) {
            args.insert(args.end(), {"--scene", c.scene});
        }
        // play cannot be used here, as it always passes the null renderer and a script file it
        // writes itself.
        auto run = runGame(args, dir);
        EXPECT_EQ(run.exitCode, 0) << c.script << "\n" << run.output;
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "shots" / "03-garage.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "shots" / "10-render-demo.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "shots" / "11-shadow-demo.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "shots" / "12-groundcoat-demo.png"));
}

TEST_F(Scenario, CommandLineErrorsAndHelp) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* mentions;
    };
    // Cases that could otherwise start the game carry --frames 3, so a mistake that goes unnoticed
    // ends the run after a few frames instead of hanging the test.
    const Case cases[] = {
        {{"--help"}, 0, "usage: slopester"},
        {{"--version"}, 0, "slopester 0.1.0"},
        {{"--frames"}, 2, "--frames needs a value"},
        {{"--what"}, 2, "usage: slopester"},
        {{"--headless", "--script", "/nonexistent/script.txt"}, 2, "cannot open"},
        {{"--headless", "--frames", "3", "--scene", "Nowhere"},
         2,
         "--scene \"Nowhere\" is not in the build's scene list (Boot, Splash"},
        {{"--headless", "--frames", "3", "--script", dir.string()},
         2,
         "is a directory, not a script file"},
        {{"--headless", "--frames", "3", "--screenshot-dir", (dir / "a-file" / "shots").string()},
         2,
         "cannot be created"},
    };
    // A plain file sits where the last case needs a folder, so dir/a-file/shots cannot be created.
    // The table above holds only the path, so making the file afterwards is early enough.
    writeFile(dir / "a-file", "not a folder");
    for (const Case& c : cases) {
        // The data folder goes in front because a case's arguments must come last: a bare --frames
        // lacks its value only while it ends the command line.
        std::vector<std::string> args = {"--data-dir", (dir / "data").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto run = runGame(args, dir);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0] << run.output;
        EXPECT_NE(run.output.find(c.mentions), std::string::npos) << c.args[0] << run.output;
    }
}

TEST_F(Scenario, TheScreenshotFolderIsMadeAtStart) {
    // The parent folder is missing too, so both levels have to be made. With no script there is no
    // screenshot action that could create them later.
    const auto shots = dir / "new" / "shots";
    auto run = runGame({"--headless", "--render", "null", "--frames", "1", "--data-dir",
                        (dir / "data").string(), "--screenshot-dir", shots.string()},
                       dir);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(std::filesystem::is_directory(shots));
}

// Puts the display variables back as they were.
class NoDisplay {
public:
    // Changes the environment of the test process itself, which the game inherits through fork and
    // execv. The value is copied into a string before unsetenv, as the pointer from getenv may not
    // outlive it.
    NoDisplay() {
        for (Saved& s : saved_) {
            if (const char* v = std::getenv(s.name)) {
                s.value = v;
            }
            unsetenv(s.name);
        }
    }
    // A variable that was not set before stays unset instead of coming back empty.
    ~NoDisplay() {
        for (const Saved& s : saved_) {
            if (s.value) {
                setenv(s.name, s.value->c_str(), 1);
            }
        }
    }
    // A copy would restore the variables a second time, possibly while the other object still
    // needs them unset.
    NoDisplay(const NoDisplay&) = delete;
    NoDisplay& operator=(const NoDisplay&) = delete;

private:
    struct Saved {
        const char* name;
        // No value means the variable was not set, which differs from being set to an empty
        // string.
        std::optional<std::string> value;
    };
    Saved saved_[2] = {{"DISPLAY", {}}, {"WAYLAND_DISPLAY", {}}};
};

TEST_F(Scenario, WithoutADisplayTheGameSaysItRunsHeadless) {
    constexpr const char* kNotice = "slopester: no display reachable; running headless";
    // Must be alive before the first runGame and until after the last; being a local, it also
    // restores the variables when the test ends early.
    NoDisplay noDisplay;
    const std::vector<std::string> common = {"--render", "null",       "--frames",
                                             "2",        "--data-dir", (dir / "data").string()};
    auto run = runGame(common, dir);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(kNotice), std::string::npos) << run.output;

    // The same environment with headless mode requested: the notice belongs to the fallback alone
    // and must not appear.
    std::vector<std::string> headless = common;
    headless.push_back("--headless");
    run = runGame(headless, dir);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find(kNotice), std::string::npos) << "asked for: " << run.output;
}

}  // namespace
