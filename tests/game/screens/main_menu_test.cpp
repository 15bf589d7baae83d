/*
 * Loads the MainMenu scene into the test engine and checks what its buttons, dialogs, stored
 * counters, back key and share action do. The fixture's tests call openMenu, which fills the menu
 * and share pointers, then press a button found by its scene path or call an operation directly.
 * Results are read from object activity, Settings, the log, the recorded links and the Java call
 * log, often with no frame in between. PlayTest adds recorders to the objects that Play switches,
 * so that order can be checked as well as time. The scenario at the end leaves the fixture aside
 * and runs the whole game six times on one data folder, with scripts doing the checks.
 */
#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "game/progress/progress_keys.h"
#include "game/screens/main_menu.h"
#include "game/screens/share_and_rate.h"
#include "platform/android_intent.h"
#include "platform/clipboard.h"
#include "platform/links.h"
#include "tests/app/run_game.h"
#include "tests/game/game_fixture.h"

namespace {

// Paths start at the scene root, and a child control is reached by appending its own path to one
// of these. A renamed object makes object() report the path it could not find.
constexpr const char* kPanel = "/Canvas/MainMenuPanel";
constexpr const char* kRateDialog = "/Canvas/MainMenuPanel/RateUsDialog";
constexpr const char* kExitDialog = "/Canvas/MainMenuPanel/ExitDialog";
constexpr const char* kSplitScreen = "/Canvas/SplitScreen";
// The log text that stands for one click. Tests count it by its wording, so a change to the
// engine's message would read as silence.
constexpr const char* kClickSound = "[engine] sound: click on MainMenuScript";

// Stands in for the desktop's link opener and keeps what the game opened. The test program runs
// without an opener, so that is what it puts back.
class RecordedLinks {
public:
    RecordedLinks() {
        // The opener captures this object by address, so it must not be called after the
        // destructor has put the empty one back.
        engine::Application::setUrlOpener(
            [this](std::string_view url) { opened.emplace_back(url); });
    }
    ~RecordedLinks() { engine::Application::setUrlOpener({}); }
    // A copy would have a list of its own that the installed opener does not fill, and its
    // destructor would take the opener away from the first object.
    RecordedLinks(const RecordedLinks&) = delete;
    RecordedLinks& operator=(const RecordedLinks&) = delete;

    std::vector<std::string> opened;
};

// Notes each time its object becomes active or inactive, into a list shared by several.
class ActivationRecorder : public engine::Script {
    ENGINE_COMPONENT(ActivationRecorder)
public:
    // Not owned. It is set after addComponent returns, so a callback that runs before then finds
    // null and notes nothing.
    std::vector<std::string>* events = nullptr;
    void onEnable() override { note("on"); }
    void onDisable() override { note("off"); }

private:
    // Writes entries such as "GaragePanel on", from the object's own name and not its path, which
    // is how the expected order in the Play test is spelled.
    void note(const char* what) {
        if (events != nullptr) {
            events->push_back(gameObject().name() + " " + what);
        }
    }
};

// Runs test code inside a frame: in the game's update step and late in the frame.
class FrameProbe : public engine::Script {
    ENGINE_COMPONENT(FrameProbe)
public:
    std::function<void()> onUpdate;
    std::function<void()> onLateUpdate;
    void update() override { run(onUpdate); }
    void lateUpdate() override { run(onLateUpdate); }

private:
    // Empties the slot before calling, so the function runs in one frame only. It may also store a
    // new function for the next frame from inside itself, which clearing the slot after the call
    // would lose.
    static void run(std::function<void()>& once) {
        if (once) {
            std::exchange(once, nullptr)();
        }
    }
};

// The menu scene as the game ships it, with keys and the back key fed by the test.
class MainMenuTest : public GameFixture {
protected:
    // The base step comes first because eng is used right after it. The Java call log and the
    // clipboard do not belong to the fixture, so what an earlier test left there would show up in
    // the share checks. Adding input to eng is what lets queued keys reach the game.
    void SetUp() override {
        GameFixture::SetUp();
        platform::clearJavaCallLog();
        platform::Clipboard::current().setText("");
        eng->addSystem(&input);
    }

    // Refreshes menu and share on each call, so a test that loads the scene a second time has to
    // come through here and not keep the old pointers.
    void openMenu() {
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("MainMenu"));
        menu = object("/MainMenuScript")->getComponent<game::MainMenu>();
        share = object("/MainMenuScript")->getComponent<game::ShareAndRate>();
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(share, nullptr);
    }
    // Searches inactive objects too, since dialogs and other screens are looked up while hidden. A
    // missing path is reported with EXPECT, which does not stop the test, so null is still
    // returned and callers that use the result at once need a path that exists.
    static engine::GameObject* object(const std::string& path) {
        engine::GameObject* go = engine::World::current().findIncludingInactive(path);
        EXPECT_NE(go, nullptr) << path;
        return go;
    }
    // Asks about the whole hierarchy: a dialog that is active itself but sits under a hidden panel
    // counts as not shown.
    static bool shown(const std::string& path) { return object(path)->activeInHierarchy(); }
    // Clicks the button directly, without a pointer event or a frame. The bound operation has run
    // when this returns, and the tests read its effects on the next line.
    static void press(const std::string& path) {
        auto* button = object(path)->getComponent<engine::Button>();
        ASSERT_NE(button, nullptr) << path;
        button->click();
    }
    // Leaves the main menu and comes back to it, as the other screens' Back buttons do.
    void reopen() {
        // Only the script's object is toggled, not the panel. Becoming active is what counts as an
        // opening, so one call is one opening, and the prompt keeps its state unless the prompt
        // rule changes it.
        menu->gameObject().setActive(false);
        menu->gameObject().setActive(true);
    }
    static int stored(const char* key) { return engine::Settings::getInt(key); }

    engine::InputSystem input;
    game::MainMenu* menu = nullptr;
    game::ShareAndRate* share = nullptr;
};

// No frame runs between the load and the check, so the menu has to make this setting while the
// scene is loading.
TEST_F(MainMenuTest, OpeningTheMenuKeepsTheScreenAwake) {
    openMenu();
    EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::kNeverSleep);
}

TEST_F(MainMenuTest, DialogsAndTheTransitionPanelStartHidden) {
    openMenu();
    // Checked first because both dialogs lie under this panel: were it hidden, they would read as
    // hidden whatever their own state.
    EXPECT_TRUE(shown(kPanel));
    EXPECT_FALSE(shown(kRateDialog));
    EXPECT_FALSE(shown(kExitDialog));
    EXPECT_FALSE(shown(kSplitScreen));
}

TEST_F(MainMenuTest, FreshInstallPromptsOnTheThirdOpening) {
    openMenu();
    // The prompt is due when the counter found on opening divides by three, and the counter then
    // goes up by one. With nothing stored the first opening counts as 1 and leaves 2; the third
    // finds 3, prompts and leaves 4; the sixth finds 6.
    const bool expected[] = {false, false, true, false, false, true};
    for (int opening = 1; opening <= 6; ++opening) {
        if (opening > 1) {
            // Before a rating the rule turns the dialog on but does not turn it off, so one left
            // open by the third opening would still read as shown in the fourth.
            menu->RateUsDialog->setActive(false);
            reopen();
        }
        EXPECT_EQ(shown(kRateDialog), expected[opening - 1]) << "opening " << opening;
        EXPECT_EQ(stored(game::keys::ShowRateDialog), opening + 1);
    }
    // Showing the prompt, even twice, must not write the rating key; it stays absent until the
    // player rates.
    EXPECT_FALSE(engine::Settings::hasKey(game::keys::AlreadyRated));
}

TEST_F(MainMenuTest, PromptRuleForEachStoredCounterAndRating) {
    // The state before matters because some outcomes leave the dialog alone. Counter 4 unrated
    // goes from shown to shown, while counter 5 rated goes from shown to hidden, and starting
    // hidden would make the two look the same.
    struct Case {
        int counter;
        int rated;
        bool shownBefore;
        bool shownAfter;
        int storedAfter;
    };
    // Counters 0 and -3 divide by three with nothing left over, so they prompt. INT_MAX is
    // 2147483647, which leaves 1, so it does not prompt, and counting it wraps round to INT_MIN
    // instead of stopping at the top.
    const Case cases[] = {
        // Not yet rated: every third opening shows the prompt, any other leaves it as it is.
        {1, 0, false, false, 2},
        {2, 0, false, false, 3},
        {3, 0, false, true, 4},
        {9, 0, false, true, 10},
        {4, 0, true, true, 5},
        {0, 0, false, true, 1},
        {-3, 0, false, true, -2},
        {INT_MAX, 0, false, false, INT_MIN},
        // Rated: the prompt is hidden, and the opening still counted.
        {3, 1, false, false, 4},
        {5, 1, true, false, 6},
        // Any other value leaves the prompt alone.
        {3, 2, false, false, 4},
        {4, 2, true, true, 5},
    };
    // One load serves all the rows. It counts an opening of its own, but a row writes both keys
    // and the dialog's state before it reopens, so nothing carries over.
    openMenu();
    for (const Case& c : cases) {
        engine::Settings::setInt(game::keys::ShowRateDialog, c.counter);
        engine::Settings::setInt(game::keys::AlreadyRated, c.rated);
        menu->RateUsDialog->setActive(c.shownBefore);
        reopen();
        EXPECT_EQ(shown(kRateDialog), c.shownAfter) << c.counter << " rated " << c.rated;
        EXPECT_EQ(stored(game::keys::ShowRateDialog), c.storedAfter) << c.counter;
    }
}

TEST_F(MainMenuTest, AfterRatingNoOpeningPromptsAgain) {
    for (const char* button :
         {"/Canvas/MainMenuPanel/Rate", "/Canvas/MainMenuPanel/RateUsDialog/Box/RateNow"}) {
        SCOPED_TRACE(button);
        RecordedLinks links;
        // Finding 3 makes the load itself a prompting opening, so RateNow, which lies inside the
        // dialog, is on show when pressed. The rating goes back to 0 because the pass for the
        // first button leaves it at 1.
        engine::Settings::setInt(game::keys::ShowRateDialog, 3);
        engine::Settings::setInt(game::keys::AlreadyRated, 0);
        openMenu();
        ASSERT_TRUE(shown(kRateDialog));
        press(button);
        EXPECT_EQ(stored(game::keys::AlreadyRated), 1);
        // The main menu's own Rate button leaves the prompt up; the next opening hides it.
        menu->RateUsDialog->setActive(true);
        // The load left the counter at 4, so these openings find 4 to 9. Both 6 and 9 would prompt
        // if the stored rating did not prevent it.
        for (int opening = 0; opening < 6; ++opening) {
            reopen();
            EXPECT_FALSE(shown(kRateDialog));
        }
    }
}

// Checks the wiring stored in the scene, without clicking: an operation that works when called
// directly is still out of reach if its button names another object or operation.
TEST_F(MainMenuTest, EveryControlOfTheScreenIsBoundToItsOperation) {
    struct Case {
        const char* control;
        const char* target;
        const char* type;
        const char* op;
    };
    // The control is a path below kPanel and the target a full path. Type and operation are
    // compared as text, so the case of names such as "donate" and "fullversion" has to match the
    // scene's.
    const Case cases[] = {
        {"Play", "/MainMenuScript", "MainMenu", "Play"},
        {"Rate", "/MainMenuScript", "MainMenu", "RateUsButton"},
        {"Share", "/MainMenuScript", "ShareAndRate", "OnAndroidTextSharingClick"},
        {"MoreGames", "/MainMenuScript", "MainMenu", "MoreAppButton"},
        {"Donate", "/MainMenuScript", "MainMenu", "donate"},
        {"FullVersion", "/MainMenuScript", "MainMenu", "fullversion"},
        {"Exit", "/MainMenuScript", "MainMenu", "Exit"},
        {"ExitDialog/Box/Yes", "/MainMenuScript", "MainMenu", "ExitDialogYesButton"},
        {"ExitDialog/Box/No", "/MainMenuScript", "MainMenu", "ExitDialogNoButton"},
        {"RateUsDialog/Box/RateNow", "/MainMenuScript", "MainMenu", "RateUsNow"},
        {"RateUsDialog/Box/Later", kRateDialog, "ActiveSwitch", "SetActive"},
    };
    openMenu();
    for (const Case& c : cases) {
        auto* button =
            object(std::string(kPanel) + "/" + c.control)->getComponent<engine::Button>();
        ASSERT_NE(button, nullptr) << c.control;
        // Exactly one binding is wanted, as a second would run something else on the same click.
        // ASSERT is used because front() needs a list that is not empty.
        ASSERT_EQ(button->onClickBindings.size(), 1u) << c.control;
        const engine::UiBinding& b = button->onClickBindings.front();
        EXPECT_EQ(b.target.get(), object(c.target)) << c.control;
        EXPECT_EQ(b.type, c.type) << c.control;
        EXPECT_EQ(b.op, c.op) << c.control;
    }
    // Checked apart from the table: the target is the settings panel itself, and only the target
    // and the operation are compared, not the component type.
    auto* settings = object(std::string(kPanel) + "/Settings")->getComponent<engine::Button>();
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->onClickBindings.size(), 1u);
    EXPECT_EQ(settings->onClickBindings.front().target.get(),
              object(std::string(kPanel) + "/SettingsPanel"));
    EXPECT_EQ(settings->onClickBindings.front().op, "SetActive");
}

TEST_F(MainMenuTest, LinkButtonsOpenTheirLinks) {
    struct Case {
        const char* control;
        // Names a field of Links and not its text, so a row follows whatever link is configured
        // when the test runs.
        std::string platform::Links::*link;
        size_t clicks;
        bool rates;
        bool closesPrompt;
    };
    // Both rating controls open the same link and store the rating, but they differ in the rest:
    // Rate makes a click and leaves the prompt up, while RateNow is silent and closes it.
    const Case cases[] = {
        {"Rate", &platform::Links::rate, 1, true, false},
        {"RateUsDialog/Box/RateNow", &platform::Links::rate, 0, true, true},
        {"MoreGames", &platform::Links::moreGames, 1, false, false},
        {"Donate", &platform::Links::donate, 1, false, false},
        {"FullVersion", &platform::Links::fullVersion, 1, false, false},
    };
    openMenu();
    for (const Case& c : cases) {
        RecordedLinks links;
        // Undoes the rating stored by an earlier row. The prompt is opened for all rows because
        // RateNow lies inside it, and because closing can only be seen from an open state.
        engine::Settings::setInt(game::keys::AlreadyRated, 0);
        menu->RateUsDialog->setActive(true);
        // The log keeps growing from row to row, so clicks are measured as a difference.
        const size_t clicksBefore = engine::Log::count(kClickSound);
        press(std::string(kPanel) + "/" + c.control);
        // Comparing the whole list also fails a button that opens its link twice.
        EXPECT_EQ(links.opened, std::vector<std::string>{platform::Links::get().*c.link})
            << c.control;
        EXPECT_EQ(engine::Log::count(kClickSound) - clicksBefore, c.clicks) << c.control;
        EXPECT_EQ(stored(game::keys::AlreadyRated), c.rates ? 1 : 0) << c.control;
        EXPECT_EQ(shown(kRateDialog), !c.closesPrompt) << c.control;
    }
}

TEST_F(MainMenuTest, LaterClosesThePromptWithoutRating) {
    RecordedLinks links;
    openMenu();
    // Opened through the menu's own operation, because loading with no stored counter is opening
    // 1, which shows no prompt.
    menu->ShowRateDialog();
    ASSERT_TRUE(shown(kRateDialog));
    press(std::string(kRateDialog) + "/Box/Later");
    EXPECT_FALSE(shown(kRateDialog));
    // The key must be absent, not merely 0. Later writes nothing about rating, so the rule goes on
    // treating the player as not rated and can ask again.
    EXPECT_FALSE(engine::Settings::hasKey(game::keys::AlreadyRated));
    EXPECT_TRUE(links.opened.empty());
}

TEST_F(MainMenuTest, ExitDialogAsksBeforeQuitting) {
    openMenu();
    press(std::string(kPanel) + "/Exit");
    EXPECT_TRUE(shown(kExitDialog));
    // The click counts in this test are running totals: 0 after Exit, 1 after No, and 2 after Yes,
    // as the second Exit adds none.
    EXPECT_EQ(engine::Log::count(kClickSound), 0u) << "Exit makes no click";

    press(std::string(kExitDialog) + "/Box/No");
    EXPECT_FALSE(shown(kExitDialog));
    EXPECT_EQ(engine::Log::count(kClickSound), 1u);
    EXPECT_FALSE(engine::Application::quitRequested());

    press(std::string(kPanel) + "/Exit");
    press(std::string(kExitDialog) + "/Box/Yes");
    EXPECT_EQ(engine::Log::count(kClickSound), 2u);
    // Read straight after the press, so Yes has to ask for the quit within the click itself and
    // not in a later frame.
    EXPECT_TRUE(engine::Application::quitRequested());
}

// The dialog follows the held state of the key and not the moment it goes down, so closing it has
// no lasting effect until the key is released.
TEST_F(MainMenuTest, HoldingTheBackKeyKeepsTheExitDialogOpen) {
    openMenu();
    // Frames without a key come first, to show that it is the key that opens the dialog.
    frames(2);
    EXPECT_FALSE(shown(kExitDialog));

    // One queued press is enough for all the frames up to the queued release, as the key counts as
    // held in between.
    engine::Input::queueKey(engine::KeyCode::Escape, true);
    frames(1);
    EXPECT_TRUE(shown(kExitDialog));
    menu->ExitDialogNoButton();
    EXPECT_FALSE(shown(kExitDialog));
    frames(1);
    EXPECT_TRUE(shown(kExitDialog)) << "No is undone while the key is still held";

    engine::Input::queueKey(engine::KeyCode::Escape, false);
    // The release needs a frame to be read. The dialog is still up from the frame before, so No is
    // called again, and five more frames show that nothing reopens it.
    frames(1);
    menu->ExitDialogNoButton();
    frames(5);
    EXPECT_FALSE(shown(kExitDialog));
}

// Each screen pair in a known state, with a recorder on every object Play switches.
class PlayTest : public MainMenuTest {
protected:
    // The six objects start in the opposite of the state Play gives them, so each one changes once
    // and leaves one entry. An object already in its final state would leave none.
    void SetUp() override {
        MainMenuTest::SetUp();
        openMenu();
        // Level selection shows as well, so that its switch-off shows in the order.
        object("/GarageScript")->setActive(false);
        object("/Canvas/GaragePanel")->setActive(false);
        object("/LevelSelectionScript")->setActive(true);
        object("/Canvas/LevelSelectionPanel")->setActive(true);
        for (const char* path :
             {"/MainMenuScript", "/GarageScript", "/Canvas/MainMenuPanel", "/Canvas/GaragePanel",
              "/LevelSelectionScript", "/Canvas/LevelSelectionPanel"}) {
            object(path)->addComponent<ActivationRecorder>()->events = &events;
        }
        // Drops anything noted while the recorders were being added, so the list holds only what
        // Play causes.
        events.clear();
    }

    // Seconds of game time from now until `done` holds, checked after every frame.
    double secondsUntil(const std::function<bool()>& done, double start) {
        // The limit of 600 frames, ten seconds at 60 frames a second, ends the wait if the
        // condition does not come true. The time returned is then far above the caller's upper
        // bound, so the test fails instead of hanging.
        for (int i = 0; i < 600 && !done(); ++i) {
            frames(1);
        }
        // Counted from the given start and not from this call, so a second wait can still be
        // measured from the press.
        return engine::Time::timeAsDouble() - start;
    }

    std::vector<std::string> events;
};

TEST_F(PlayTest, TransitionPanelAtOnceGarageAfterOnePointThreeSecondsPanelGoneAtTwoPointFive) {
    const double pressed = engine::Time::timeAsDouble();
    press(std::string(kPanel) + "/Play");
    EXPECT_TRUE(shown(kSplitScreen));
    EXPECT_EQ(engine::Log::count(kClickSound), 0u) << "Play makes no click";

    const double toGarage = secondsUntil([] { return shown("/Canvas/GaragePanel"); }, pressed);
    // The state is looked at after whole frames, so a switch due at 1.3 s, 78 frames on, may be
    // seen up to one frame late. The 1e-6 allows for rounding in the summed frame times.
    EXPECT_GE(toGarage, 1.3 - 1e-6);
    EXPECT_LT(toGarage, 1.3 + 1.0 / 60.0);
    // The order is part of the check: the old screen's script goes off before the new one's comes
    // on, and for each screen the script switches before its panel.
    const std::vector<std::string> order = {"MainMenuScript off",       "GarageScript on",
                                            "MainMenuPanel off",        "GaragePanel on",
                                            "LevelSelectionScript off", "LevelSelectionPanel off"};
    EXPECT_EQ(events, order);
    EXPECT_TRUE(shown(kSplitScreen));

    const double toHidden = secondsUntil([] { return !shown(kSplitScreen); }, pressed);
    EXPECT_GE(toHidden, 2.5 - 1e-6);
    EXPECT_LT(toHidden, 2.5 + 1.0 / 60.0);
    // The same list again: hiding the transition panel 1.2 s after the switch must leave the six
    // objects alone.
    EXPECT_EQ(events, order);
}

TEST_F(PlayTest, PressingTwiceSwitchesTwiceWithNothingNewToSee) {
    press(std::string(kPanel) + "/Play");
    frames(30);
    press(std::string(kPanel) + "/Play");
    // A press schedules two calls, the switch after 1.3 s and the hiding of the panel after 2.5 s.
    // A second press does not cancel those of the first, so two presses leave four.
    EXPECT_EQ(engine::World::current().pendingInvokeCount(), 4u);
    frames(60);  // 1.5 s after the first press, 1 s after the second
    // One more from here on: the garage's billboard schedules its first picture when shown.
    EXPECT_EQ(engine::World::current().pendingInvokeCount(), 4u);
    EXPECT_EQ(events.size(), 6u);
    frames(30);  // both runs of CallToPlay are done
    // It is now 2.0 s after the first press. The second press's switch was due at 0.5 + 1.3 = 1.8
    // s and has run, which leaves the two hiding calls and the billboard's.
    EXPECT_EQ(engine::World::current().pendingInvokeCount(), 3u);
    EXPECT_EQ(events.size(), 6u) << "the second run finds everything already switched";
    EXPECT_TRUE(shown("/Canvas/GaragePanel"));
    frames(60);  // 2.5 s after the first press: its call hides the panel
    EXPECT_FALSE(shown(kSplitScreen));
}

TEST_F(PlayTest, APausedGameHoldsTheSwitch) {
    press(std::string(kPanel) + "/Play");
    engine::Time::setTimeScale(0.0f);
    // At normal speed these frames would be 5 s, well past 1.3 s, so a switch that ignored the
    // time scale would show here.
    frames(300);
    EXPECT_TRUE(shown(kPanel));
    engine::Time::setTimeScale(1.0f);
    // 80 frames are about 1.33 s, just over the delay. All of it was still to come, because no
    // game time passed during the pause.
    frames(80);
    EXPECT_TRUE(shown("/Canvas/GaragePanel"));
}

TEST_F(MainMenuTest, AMissingReferenceStopsTheOperationAtThatStep) {
    openMenu();
    menu->SplitScreenPanel = nullptr;
    menu->Play();
    // The unset panel ends Play before it schedules either call, so the screens do not switch
    // later on their own.
    EXPECT_EQ(engine::World::current().pendingInvokeCount(), 0u);
    EXPECT_EQ(engine::Log::count("MainMenu: SplitScreenPanel is not set"), 1u);

    // A third opening that cannot show its prompt does not count itself.
    menu->RateUsDialog = nullptr;
    engine::Settings::setInt(game::keys::ShowRateDialog, 3);
    reopen();
    // The counter is written after the prompt has been shown. Failing at that step leaves 3
    // stored, so the next opening is due for the prompt again.
    EXPECT_EQ(stored(game::keys::ShowRateDialog), 3);
    EXPECT_EQ(engine::Log::count("MainMenu: RateUsDialog is not set"), 1u);
    // Other openings do not need the prompt.
    engine::Settings::setInt(game::keys::ShowRateDialog, 4);
    reopen();
    EXPECT_EQ(stored(game::keys::ShowRateDialog), 5);

    // Without a sound source the click, and so the button, stops.
    RecordedLinks links;
    menu->gameObject().getComponent<engine::AudioSource>()->setEnabled(false);
    menu->MoreAppButton();
    // A disabled source is still found on the object, so the click step passes and the link opens.
    EXPECT_EQ(links.opened.size(), 1u) << "a disabled source only stays silent";
    engine::destroyImmediate(menu->gameObject().getComponent<engine::AudioSource>());
    menu->MoreAppButton();
    // Still the one link from before: the click comes ahead of the link, so its failure keeps the
    // second one from opening.
    EXPECT_EQ(links.opened.size(), 1u);
    EXPECT_EQ(engine::Log::count("MainMenu: MainMenuScript has no AudioSource for the click"), 1u);
}

TEST_F(MainMenuTest, ShareDefaultsToTheGameAndItsStorePage) {
    openMenu();
    // The trailing space and line break belong to the text, so an edit that trims them fails here.
    EXPECT_EQ(share->subject,
              "Hey I am playing this awesome new game called Slopester, do give it try and "
              "enjoy \n");
    EXPECT_EQ(share->body, platform::Links::get().rate);
}

TEST_F(MainMenuTest, ShareBuildsTheSendIntentAtTheEndOfTheFrame) {
    openMenu();
    share->subject = "Subject";
    share->body = "Body";
    // Pressed during a frame, as a tap is; the intent is built once that frame has ended.
    auto* probe = engine::GameObject::create("Probe")->addComponent<FrameProbe>();
    probe->onUpdate = [] { press(std::string(kPanel) + "/Share"); };
    // Starts at a value other than 0, so that a late step that did not run fails the check below
    // instead of passing it.
    size_t callsLateInTheFrame = 99;
    // Captures a local by reference, which holds because the probe calls it within the single
    // frame run on the next line.
    probe->onLateUpdate = [&] { callsLateInTheFrame = platform::javaCallLog().size(); };
    frames(1);
    EXPECT_EQ(callsLateInTheFrame, 0u);
    // The log has one line per Java call, in order, and numbers objects as they are made: @1 is
    // the intent being filled in and @2 the chooser wrapped around it. It is @2 that gets started.
    const std::vector<std::string> calls = {
        "new android.content.Intent@1()",
        "android.content.Intent.ACTION_SEND -> \"android.intent.action.SEND\"",
        "android.content.Intent@1.setAction(\"android.intent.action.SEND\")",
        "android.content.Intent@1.setType(\"text/plain\")",
        "android.content.Intent.EXTRA_SUBJECT -> \"android.intent.extra.SUBJECT\"",
        "android.content.Intent@1.putExtra(\"android.intent.extra.SUBJECT\", \"Subject\")",
        "android.content.Intent.EXTRA_TEXT -> \"android.intent.extra.TEXT\"",
        "android.content.Intent@1.putExtra(\"android.intent.extra.TEXT\", \"Body\")",
        "android.content.Intent.createChooser(android.content.Intent@1, \"Share Via\") -> "
        "android.content.Intent@2",
        "currentActivity.startActivity(android.content.Intent@2)",
    };
    EXPECT_EQ(platform::javaCallLog(), calls);
    // The same press leaves the subject and body on the clipboard, joined by a line break.
    EXPECT_EQ(platform::Clipboard::current().text(), "Subject\nBody");
    EXPECT_EQ(engine::Log::count("[engine] share: Subject | Body"), 1u);
    frames(3);
    EXPECT_EQ(platform::javaCallLog().size(), calls.size()) << "one share per press";
}

TEST_F(MainMenuTest, TheIosShareDoesNothingAndRateUsOpensTheShareStoreLink) {
    RecordedLinks links;
    openMenu();
    share->OniOSTextSharingClick();
    // Sharing waits for the end of a frame, so a few frames have to pass before an empty call log
    // means that nothing happened and not that nothing has happened yet.
    frames(3);
    EXPECT_TRUE(platform::javaCallLog().empty());
    EXPECT_EQ(platform::Clipboard::current().text(), "");
    EXPECT_TRUE(links.opened.empty());

    share->RateUs();
    EXPECT_EQ(links.opened, std::vector<std::string>{platform::Links::get().shareStore});
    // This RateUs belongs to the share component: it opens shareStore, not rate, and stores no
    // rating, so the menu's prompt would go on asking.
    EXPECT_FALSE(engine::Settings::hasKey(game::keys::AlreadyRated));
}

// The real game, run again and again on one data folder from the splash screen, as a player
// starting it on a new phone.
TEST(MainMenuScenario, FirstOpeningsPromptOnTheThirdUntilRated) {
    using namespace testing_support;
    // Holds the script and the game's data. The data folder is kept through all six runs, because
    // the counter and the rating have to survive from one start to the next.
    const auto dir = freshDir("main-menu-openings");
    // prompt says whether the dialog is up once the menu is reached, and then holds script lines
    // that follow the common checks, empty where the opening does nothing more.
    struct Opening {
        bool prompt;
        const char* then;
    };
    const Opening openings[] = {
        {false, ""},
        {false, ""},
        {true,
         "click op:MainMenu.RateUsNow\n"
         "frames 1\n"
         "expect int AlreadyRated 1\n"
         "expect active field:MainMenu.RateUsDialog false\n"
         "expect log \"[engine] open link: market://details?id=com.slopester.game\" 1\n"},
        {false, ""},
        {false, ""},
        {false,  // the sixth would prompt had the player not rated
         "key press Escape\n"
         "frames 1\n"
         "expect active field:MainMenu.exitDialog true\n"
         "click op:MainMenu.ExitDialogYesButton\n"
         "frames 2\n"
         "expect scene StillRunning\n"},
    };
    int number = 0;
    for (const Opening& o : openings) {
        ++number;
        // Waits for the splash screen to give way to the menu before checking. The stored counter
        // is one more than the number of the opening, so the third run expects 4.
        writeFile(dir / "script.txt", std::string("wait 2.5\n"
                                                  "expect scene MainMenu\n"
                                                  "expect active field:MainMenu.RateUsDialog ") +
                                          (o.prompt ? "true" : "false") +
                                          "\nexpect int ShowRateDialog " +
                                          std::to_string(number + 1) + "\n" + o.then);
        const GameRun run =
            runGame({"--headless", "--render", "null", "--scene", "Splash", "--data-dir",
                     (dir / "data").string(), "--script", (dir / "script.txt").string()},
                    dir);
        // The script's own checks reach this test through the exit code, so the game's output is
        // added to the message. EXPECT lets the remaining openings run after a failure.
        EXPECT_EQ(run.exitCode, 0) << "opening " << number << "\n" << run.output;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
