/*
 * Drives the level selection screen in the real menu scene and checks which levels it opens, what
 * it saves and how it leaves. A test writes the settings it needs, then openLevelSelection() loads
 * the scene and swaps the panels, since the stored unlock count is read on opening. From there
 * steps go mainly through play(), which runs a short script one step per frame, and results are
 * read from the scene objects, the settings and the captured log. Settings and log outlast a scene
 * load, so tests that loop replace or clear them where a count or a stored value matters.
 */
#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/script.h"
#include "app/script_player.h"
#include "engine/audio/audio_types.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/driving/medal_times.h"
#include "game/screens/level_selection.h"
#include "tests/game/game_fixture.h"

namespace {

using Status = app::ScriptPlayer::Status;

// The real menu scene and this screen's prefabs, with the other screens as bare stubs so that
// only level selection is under test; opened the way the garage's Next leaves it.
class LevelSelection : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "level-selection-XXXXXX").string();
        // mkdtemp() fills in the X's in place, so the name can be used as the asset directory only
        // after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        assets = pattern;
        std::filesystem::copy(SLOPESTER_ASSET_DIR, assets,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        for (const char* other : {"MainMenuPanel", "MainMenuScript", "GaragePanel", "GarageScript",
                                  "Garage3D", "SplitScreen"}) {
            // Opening the stream truncates the copied prefab. The stub keeps the name, so paths
            // such as /MainMenuScript still resolve and can be switched on and off.
            std::ofstream(assets / "prefabs" / "menu" / (std::string(other) + ".json"))
                << "{\"name\": \"" << other << "\"}\n";
        }
        engine::Assets::setRoot(assets);
        engine::registerAudioTypes();
        eng->addSystem(&input);
        // Starts from the system setting, so that finding kNeverSleep later shows that opening the
        // screen set it.
        engine::Screen::setSleepTimeout(engine::Screen::kSystemSetting);
    }
    void TearDown() override {
        // The engine goes down before the directory is removed; the error code keeps a failed
        // removal from throwing.
        GameFixture::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(assets, ec);
    }

    void openMenu() {
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("MainMenu"));
        frames(1);
    }
    // UnlockedLevel has to be stored before this call. The scene is loaded anew, so a second call
    // in a loop starts from the default panels again.
    void openLevelSelection() {
        openMenu();
        at("/Canvas/MainMenuPanel")->setActive(false);
        at("/MainMenuScript")->setActive(false);
        at("/LevelSelectionScript")->setActive(true);
        at("/Canvas/LevelSelectionPanel")->setActive(true);
        frames(1);
    }

    static engine::GameObject* at(const std::string& path) {
        engine::GameObject* go = engine::World::current().findIncludingInactive(path);
        EXPECT_NE(go, nullptr) << path;
        return go;
    }
    static engine::GameObject* lockMark(int level) {
        return at("/Canvas/LevelSelectionPanel/Levels/Level" + std::to_string(level) + "/Lock");
    }
    // Levels whose lock mark is hidden.
    static std::vector<int> markless() {
        std::vector<int> out;
        for (int level = 1; level <= 16; ++level) {
            if (!lockMark(level)->activeSelf()) {
                out.push_back(level);
            }
        }
        return out;
    }
    static std::vector<int> upTo(int n) {
        std::vector<int> out;
        for (int level = 1; level <= n; ++level) {
            out.push_back(level);
        }
        return out;
    }
    // Counts entries whose level and whole text both match, so a number like "3" is not found
    // inside a longer message.
    static size_t logged(engine::LogLevel level, const std::string& text) {
        size_t n = 0;
        for (const engine::LogEntry& e : engine::Log::entries()) {
            n += e.level == level && e.text == text ? 1 : 0;
        }
        return n;
    }
    static size_t errors() {
        size_t n = 0;
        for (const engine::LogEntry& e : engine::Log::entries()) {
            n += e.level == engine::LogLevel::Error ? 1 : 0;
        }
        return n;
    }
    // Looked up on each call, since a scene load replaces the component.
    static game::Levelselection& screen() {
        return *at("/LevelSelectionScript")->getComponent<game::Levelselection>();
    }

    struct Run {
        Status status;
        std::string message;
    };
    // Plays a script as the executable does, one step before each frame.
    Run play(const std::string& text, int frameLimit = 600) {
        app::ScriptParseResult parsed = app::parseScript(text);
        EXPECT_EQ(parsed.error, "");
        app::ScriptPlayer player(parsed.script, ".", {});
        // The limit is tested first, so a script that does not end stops after 600 frames with the
        // status still Running, and a check for Finished fails.
        for (int i = 0; i < frameLimit && player.beforeFrame() == Status::Running; ++i) {
            frames(1);
        }
        return {player.status(), player.message()};
    }

    std::filesystem::path assets;
    engine::InputSystem input;
};

TEST_F(LevelSelection, OpeningUnlocksLevelsOneToTheStoredCount) {
    struct Case {
        const char* name;
        int stored;  // 0: fresh install
        int unlocked;
        std::vector<int> markless;
    };
    // With 40 stored the count is kept as it is, but there are 16 marks to hide, hence upTo(16).
    const Case cases[] = {
        {"fresh install", 0, 1, {1}},
        {"three unlocked", 3, 3, upTo(3)},
        {"more than there are buttons", 40, 40, upTo(16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets an empty store, and Settings is pointed at it at once because the
        // replaced store is no longer there to read.
        store = engine::SettingsStore::inMemory();
        engine::Settings::use(store.get());
        if (c.stored != 0) {
            engine::Settings::setInt("UnlockedLevel", c.stored);
        }
        openLevelSelection();
        EXPECT_EQ(engine::Settings::getInt("UnlockedLevel"), c.unlocked);
        EXPECT_EQ(screen().unlockLevelNum, c.unlocked);
        EXPECT_EQ(screen().levelNum, 1);
        EXPECT_EQ(markless(), c.markless);
        // "1" marks the very first opening only.
        EXPECT_EQ(engine::Settings::hasKey("1"), c.stored == 0);
        EXPECT_EQ(engine::Settings::getString("1"), c.stored == 0 ? "1 0" : "");
        EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::kNeverSleep);
        EXPECT_FALSE(at("/Canvas/LevelSelectionPanel/LockDialog")->activeSelf());
        EXPECT_FALSE(at("/Canvas/LoadingPanel")->activeSelf());
    }
}

TEST_F(LevelSelection, UnlockedLevelsLoadTheDrivingScene) {
    for (int level : {1, 3}) {
        SCOPED_TRACE(level);
        engine::Settings::setInt("UnlockedLevel", 3);
        openLevelSelection();
        const std::string n = std::to_string(level);
        // The loading panel is checked before the 30 frames, since the scene load that follows
        // takes the menu away.
        const Run run = play("click op:Levelselection.LoadLevel(" + n +
                             ")\n"
                             "expect int Level " +
                             n +
                             "\n"
                             "expect active /Canvas/LoadingPanel true\n"
                             "expect active /Canvas/LevelSelectionPanel/LockDialog false\n"
                             "expect log \"[engine] sound: click on LevelSelectionScript\" 1\n"
                             "frames 30\n"
                             "expect scene GamePlay3a\n");
        EXPECT_EQ(run.status, Status::Finished) << run.message;
        EXPECT_EQ(engine::Log::count("[engine] scene loaded: GamePlay3a"), 1u);
        EXPECT_EQ(logged(engine::LogLevel::Info, n), 1u);
        // Without this the second pass would count two "scene loaded" entries.
        engine::Log::clearCapture();
    }
}

TEST_F(LevelSelection, ALockedLevelShowsTheDialogAndLoadsNothing) {
    engine::Settings::setInt("UnlockedLevel", 3);
    openLevelSelection();
    // With three unlocked, level 4 is the first locked one. The pick is stored as Level and
    // levelNum even though nothing loads, and the later pick of 2 replaces it.
    const Run run = play(
        "click op:Levelselection.LoadLevel(4)\n"
        "expect int Level 4\n"
        "expect field Levelselection.levelNum 4\n"
        "expect active /Canvas/LevelSelectionPanel/LockDialog true\n"
        "expect active /Canvas/LoadingPanel false\n"
        "frames 30\n"
        "expect scene MainMenu\n"
        "click op:Levelselection.OkButtonClick\n"
        "expect active /Canvas/LevelSelectionPanel/LockDialog false\n"
        "click op:Levelselection.LoadLevel(4)\n"
        // The dialog covers the buttons; a pick that still reaches an unlocked level closes it.
        "call Levelselection.LoadLevel(2)\n"
        "expect active /Canvas/LevelSelectionPanel/LockDialog false\n"
        "frames 30\n"
        "expect int Level 2\n"
        "expect scene GamePlay3a\n");
    EXPECT_EQ(run.status, Status::Finished) << run.message;
    // Two picks of level 4, the OK button and the direct call make four. The call presses no
    // button, so the sound comes from the methods themselves.
    EXPECT_EQ(engine::Log::count("[engine] sound: click on LevelSelectionScript"), 4u);
}

TEST_F(LevelSelection, TheUnlockButtonAddsOneLevelEachTime) {
    struct Case {
        const char* name;
        int stored;
        int presses;
        int unlocked;
        std::vector<int> markless;
    };
    // The count goes past the 16 buttons, from 16 to 17, while the marks end at 16.
    const Case cases[] = {
        {"three, twice", 3, 2, 5, upTo(5)},
        {"everything already unlocked", 16, 1, 17, upTo(16)},
        // Wrapping would turn the count negative and lock every level again.
        {"the largest count", INT_MAX, 1, INT_MAX, upTo(16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store = engine::SettingsStore::inMemory();
        engine::Settings::use(store.get());
        engine::Settings::setInt("UnlockedLevel", c.stored);
        openLevelSelection();
        for (int i = 0; i < c.presses; ++i) {
            const Run run = play("click op:Levelselection.unlocklevelbutton\n");
            ASSERT_EQ(run.status, Status::Finished) << run.message;
        }
        EXPECT_EQ(engine::Settings::getInt("UnlockedLevel"), c.unlocked);
        // Stays 1 after two presses: it records that the button was used, not how often.
        EXPECT_EQ(engine::Settings::getInt("unlockleveladd"), 1);
        EXPECT_EQ(screen().unlockLevelNum, c.unlocked);
        EXPECT_EQ(markless(), c.markless);
    }
}

TEST_F(LevelSelection, AnArgumentThatIsNoLevelNumberChangesNothing) {
    engine::Settings::setInt("UnlockedLevel", 3);
    openLevelSelection();
    // A level button bound with a text instead of its number.
    auto* first = at("/Canvas/LevelSelectionPanel/Levels/Level1")->getComponent<engine::Button>();
    first->onClickBindings.at(0).argument = std::string("abc");
    const Run click = play("click /Canvas/LevelSelectionPanel/Levels/Level1\n");
    EXPECT_EQ(click.status, Status::Finished) << click.message;
    EXPECT_EQ(logged(engine::LogLevel::Warning, "Levelselection: \"abc\" is not a level number"),
              1u);
    // "abc" is tried again below, and a kept entry would make that count 2.
    engine::Log::clearCapture();

    // Level 0 and below would reach the driving scene as no level at all.
    for (const char* arg : {"abc", "", "3x", "3.0", "0", "-2", "99999999999"}) {
        SCOPED_TRACE(arg);
        const Run run = play(std::string("call Levelselection.LoadLevel(") + arg + ")\n");
        EXPECT_EQ(run.status, Status::Finished) << run.message;
        EXPECT_EQ(logged(engine::LogLevel::Warning,
                         std::string("Levelselection: \"") + arg + "\" is not a level number"),
                  1u);
    }
    // The same wait after which a valid pick is in the driving scene, so a load started by mistake
    // would show.
    frames(30);
    EXPECT_EQ(engine::SceneManager::activeScene().name(), "MainMenu");
    EXPECT_FALSE(engine::Settings::hasKey("Level"));
    EXPECT_EQ(screen().levelNum, 1);
    EXPECT_FALSE(at("/Canvas/LevelSelectionPanel/LockDialog")->activeSelf());
    EXPECT_FALSE(at("/Canvas/LoadingPanel")->activeSelf());
    EXPECT_EQ(errors(), 0u);
}

TEST_F(LevelSelection, BackShowsLoadingForOneSecondThenTheMainMenu) {
    openLevelSelection();
    // The two waits bracket one second: at 0.9 the panel is still up, and 0.9 + 0.15 = 1.05 is
    // past it.
    const Run run = play(
        "click op:Levelselection.BackButton\n"
        "expect active /Canvas/LoadingPanel true\n"
        "wait 0.9\n"
        "expect active /Canvas/LevelSelectionPanel true\n"
        "expect active /MainMenuScript false\n"
        "wait 0.15\n"
        "expect active /MainMenuScript true\n"
        "expect active /Canvas/MainMenuPanel true\n"
        "expect active /LevelSelectionScript false\n"
        "expect active /Canvas/LevelSelectionPanel false\n"
        "expect active /Canvas/LoadingPanel false\n"
        "expect scene MainMenu\n");
    EXPECT_EQ(run.status, Status::Finished) << run.message;
    EXPECT_EQ(screen().routineCount(), 0u);

    // The next opening reads the store again.
    engine::Settings::setInt("UnlockedLevel", 5);
    at("/LevelSelectionScript")->setActive(true);
    at("/Canvas/LevelSelectionPanel")->setActive(true);
    frames(1);
    EXPECT_EQ(markless(), upTo(5));
}

TEST_F(LevelSelection, TheBackWaitRunsInGameTime) {
    openLevelSelection();
    ASSERT_EQ(play("click op:Levelselection.BackButton\n").status, Status::Finished);
    engine::Time::setTimeScale(0.0f);
    // At time scale 0 no game time passes, so 180 frames, three seconds at 60 a second, leave the
    // wait unfinished.
    frames(180);
    EXPECT_TRUE(at("/LevelSelectionScript")->activeSelf());
    // Put back so that the wait can end, and because the scale is global. 61 frames are just over
    // one second at 60 a second.
    engine::Time::setTimeScale(1.0f);
    frames(61);
    EXPECT_FALSE(at("/LevelSelectionScript")->activeSelf());
    EXPECT_TRUE(at("/MainMenuScript")->activeSelf());
}

TEST_F(LevelSelection, AMissingReferenceStopsTheStepThatNeedsIt) {
    engine::Settings::setInt("UnlockedLevel", 3);
    openLevelSelection();
    // Valid as long as the scene stays loaded, which holds here because LoadLevel() stops before
    // the load when loading is missing.
    game::Levelselection& s = screen();

    s.loading = nullptr;
    s.LoadLevel("2");
    s.BackButton();
    // Longer than the one second BackButton() waits, so a wait that had started would have closed
    // the screen.
    frames(90);
    EXPECT_EQ(engine::SceneManager::activeScene().name(), "MainMenu");
    EXPECT_TRUE(at("/LevelSelectionScript")->activeSelf());
    EXPECT_EQ(engine::Log::count("Levelselection: loading is not set"), 2u);

    s.lockDialog = nullptr;
    // Level 7 is locked and so needs the dialog. Level is saved before that step, so 7 is stored
    // although nothing shows.
    s.LoadLevel("7");
    EXPECT_EQ(engine::Settings::getInt("Level"), 7);
    EXPECT_EQ(engine::Log::count("Levelselection: lockDialog is not set"), 1u);

    // Marks stop at the first missing button.
    s.levelButton.at(4) = nullptr;
    s.unlockLevels(16);
    EXPECT_EQ(markless(), upTo(4));
    EXPECT_EQ(engine::Log::count("Levelselection: levelButton 4 is not set"), 1u);
}

}  // namespace

namespace {

TEST_F(LevelSelection, WonLevelsShowTheirMedalAndBestTimeAndLockedOnesNothing) {
    engine::Settings::setInt("UnlockedLevel", 4);
    // Times are in milliseconds: 11180 is 11.18 s and shows as 0:11.18, 75500 as 1:15.50, and
    // 400000 as 6:40.00.
    engine::Settings::setInt("BestTime1", 11180);
    engine::Settings::setInt("Medal1", 3);
    engine::Settings::setInt("BestTime2", 75500);
    engine::Settings::setInt("Medal2", 1);
    // Medal4 is not stored and counts as 0, so the time shows while the medal stays hidden.
    engine::Settings::setInt("BestTime4", 400000);  // won, but slower than bronze
    // Won once, then locked again by a fresh count: the lock alone shows.
    engine::Settings::setInt("BestTime5", 30000);
    engine::Settings::setInt("Medal5", 2);
    openLevelSelection();
    const struct {
        int level;
        bool shown;
        const char* time;
        int medal;
    } cases[] = {
        {1, true, "0:11.18", 3}, {2, true, "1:15.50", 1}, {3, false, "", 0},  // unlocked, never won
        {4, true, "6:40.00", 0}, {5, false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const std::string button =
            "/Canvas/LevelSelectionPanel/Levels/Level" + std::to_string(c.level);
        engine::GameObject* record = at(button + "/Record");
        EXPECT_EQ(record->activeInHierarchy(), c.shown);
        if (c.shown) {
            EXPECT_EQ(at(button + "/Record/Medal")->activeSelf(), c.medal != 0);
            EXPECT_EQ(at(button + "/Record/Time")->getComponent<engine::Text>()->text, c.time);
            EXPECT_EQ(at(button + "/Record/Medal/Fill")->getComponent<engine::Image>()->color,
                      game::medalColour(c.medal));
        }
    }
    // The lock marks are as the unlock count says, records or not.
    EXPECT_EQ(markless(), upTo(4));
}

}  // namespace
