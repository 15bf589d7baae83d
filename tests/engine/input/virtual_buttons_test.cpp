/*
 * Tests named buttons that combine keyboard keys and game pad buttons according to a JSON file or
 * built-in bindings. Each test queues raw input, steps a frame and reads the button as a
 * three-letter state, or loads a small file written to a scratch folder and checks which bindings
 * hold afterwards. The log is part of what is tested: error counts start from a cleared capture,
 * so one unexpected engine error fails a test.
 */
#include "engine/input/virtual_buttons.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

size_t engineErrors() {
    size_t n = 0;
    for (const auto& e : Log::entries()) {
        // The condition is a bool that adds 1 or 0, so messages of other levels or without the
        // engine prefix do not count.
        n += e.level == LogLevel::Error && e.text.starts_with("[engine] ");
    }
    return n;
}

// Starts from the shipped bindings with no input held, a quiet log and a scratch folder.
class VirtualButtonsTest : public ::testing::Test {
protected:
    VirtualButtonsTest() {
        // Several tests provoke errors on purpose. They are still captured for the checks but kept
        // off the console.
        Log::setStderrEnabled(false);
        Log::clearCapture();
        Assets::setRoot(SLOPESTER_ASSET_DIR);
        // mkdtemp replaces the six X characters in place with a unique ending. It therefore needs
        // a writable buffer, and the string holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "buttons-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        dir_ = pattern;
    }
    ~VirtualButtonsTest() override {
        // The log setting outlives the fixture, so it is put back for the tests that follow.
        Log::setStderrEnabled(true);
        std::error_code ec;
        // The overload with an error code reports trouble without throwing, which matters inside a
        // destructor.
        fs::remove_all(dir_, ec);
    }
    fs::path write(const std::string& text) const {
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the path is returned and loaded.
        std::ofstream(dir_ / "input.json") << text;
        return dir_ / "input.json";
    }

    // Held, went down, went up: the button as game code reads it this frame.
    static std::string a() {
        return std::string(Input::getButton("Xbox_A") ? "H" : "-") +
               (Input::getButtonDown("Xbox_A") ? "D" : "-") +
               (Input::getButtonUp("Xbox_A") ? "U" : "-");
    }

    // First, so each test starts on the built-in buttons and its changes end with it.
    Engine eng_;
    fs::path dir_;
};

TEST_F(VirtualButtonsTest, KeysAndGamePadDriveXboxATogether) {
    struct Step {
        const char* what;
        void (*queue)();
        const char* expected;
    };
    // The steps run in order on one input state. The virtual button is down while at least one of
    // its sources is: a second source joining gives no new D, and the first letting go gives no U
    // while the other still holds. A tap inside a single frame reads "-DU", both edges with
    // nothing held. The final step leaves pad B down for the checks after the loop.
    const Step steps[] = {
        {"nothing", [] {}, "---"},
        {"Space down", [] { Input::queueKey(KeyCode::Space, true); }, "HD-"},
        {"Space held", [] {}, "H--"},
        {"pad A joins", [] { Input::queueGamepadButton(GamepadButton::A, true); }, "H--"},
        {"Space lets go", [] { Input::queueKey(KeyCode::Space, false); }, "H--"},
        {"pad A lets go", [] { Input::queueGamepadButton(GamepadButton::A, false); }, "--U"},
        {"released", [] {}, "---"},
        {"pad A down", [] { Input::queueGamepadButton(GamepadButton::A, true); }, "HD-"},
        {"pad A up", [] { Input::queueGamepadButton(GamepadButton::A, false); }, "--U"},
        {"Enter tapped within a frame",
         [] {
             Input::queueKey(KeyCode::Return, true);
             Input::queueKey(KeyCode::Return, false);
         },
         "-DU"},
        {"pad B is another button", [] { Input::queueGamepadButton(GamepadButton::B, true); },
         "---"},
    };
    for (const Step& s : steps) {
        s.queue();
        Input::beginFrame();
        EXPECT_EQ(a(), s.expected) << s.what;
    }
    EXPECT_TRUE(Input::getButton("Xbox_B"));
    EXPECT_TRUE(Input::getGamepadButton(GamepadButton::B));
    EXPECT_EQ(engineErrors(), 0u);
}

TEST_F(VirtualButtonsTest, TheShippedFileBindsWhatTheBuiltInsBind) {
    ASSERT_TRUE(VirtualButtons::load(fs::path(SLOPESTER_ASSET_DIR) / "input.json"));
    const auto shipped = VirtualButtons::names();
    std::vector<ButtonBinding> fromFile;
    for (const auto& n : shipped) {
        // The bindings are copied, so the comparison below does not depend on pointers from find
        // staying good once the defaults are restored.
        fromFile.push_back(*VirtualButtons::find(n));
    }
    // Without a readable file the built-ins answer.
    VirtualButtons::useDefaults();
    // Nothing exists at this root, so the lookups that follow have no file to read. All of them
    // together may log the missing file just once.
    Assets::setRoot(dir_ / "none");
    EXPECT_EQ(VirtualButtons::names(), shipped);
    for (size_t i = 0; i < shipped.size(); ++i) {
        const ButtonBinding* b = VirtualButtons::find(shipped[i]);
        ASSERT_NE(b, nullptr) << shipped[i];
        EXPECT_EQ(b->gamepad, fromFile[i].gamepad) << shipped[i];
        EXPECT_EQ(b->keys, fromFile[i].keys) << shipped[i];
    }
    EXPECT_EQ(Log::count("input.json"), 1u) << "the missing file is reported";
    const ButtonBinding* xa = VirtualButtons::find("Xbox_A");
    EXPECT_EQ(xa->gamepad, std::vector<GamepadButton>{GamepadButton::A});
    EXPECT_EQ(xa->keys[0], KeyCode::Space);
}

TEST_F(VirtualButtonsTest, AMalformedFileIsAnErrorAndKeepsTheBindings) {
    struct Case {
        const char* text;
        const char* says;
    };
    // Each row breaks the file at a different level: JSON syntax, the outermost shape, a name, the
    // type of a value, or an entry that binds nothing. Except for the first two, the rows are
    // valid JSON, so it is the check of the contents that must catch them.
    const Case cases[] = {
        {R"({"buttons": {"Xbox_A": {"keys": ["Space"],}})", "not valid JSON"},
        {R"([1, 2])", "expected {\"buttons\""},
        {R"({"buttons": {"Xbox_A": {"gamepad": "A", "keys": ["Spcae"]}}})",
         "unknown key \"Spcae\""},
        {R"({"buttons": {"Xbox_A": {"gamepad": "Triangle"}}})", "unknown game pad button"},
        {R"({"buttons": {"Xbox_A": {"keys": 32}}})", "a name or a list of names"},
        {R"({"buttons": {"Xbox_A": {"key": ["Space"]}}})", "unknown entry \"key\""},
        {R"({"buttons": {"Xbox_A": {}}})", "binds no game pad button and no key"},
        {R"({"buttons": {"Xbox_A": "Space"}})", "must be an object"},
    };
    for (const Case& c : cases) {
        // Cleared on every pass so that the count below means exactly one error for this file, and
        // the last entry is the one to inspect.
        Log::clearCapture();
        const fs::path file = write(c.text);
        EXPECT_FALSE(VirtualButtons::load(file)) << c.text;
        ASSERT_EQ(engineErrors(), 1u) << c.text;
        const std::string error = Log::entries().back().text;
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;

        // Space is bound to Xbox_A by the bindings in force before the load, so this press shows
        // that the failed load changed nothing.
        Input::queueKey(KeyCode::Space, true);
        Input::beginFrame();
        EXPECT_EQ(a(), "HD-") << "after " << c.text;
        // Released before the next row; otherwise Space would still be held there and read "H--"
        // instead of "HD-".
        Input::queueKey(KeyCode::Space, false);
        Input::beginFrame();
    }
}

TEST_F(VirtualButtonsTest, AFileReplacesTheBindingsAndUnknownNamesReadFalse) {
    // Both spellings are accepted: a list of names for the pad and a single bare name for the key.
    ASSERT_TRUE(VirtualButtons::load(
        write(R"({"buttons": {"Jump": {"gamepad": ["Y", "DPadUp"], "keys": "W"}}})")));
    // DPadUp is the second pad entry, so one match anywhere in the list is enough. Space is held
    // as well to show that loading replaces the old set: if bindings were merged, Xbox_A would
    // read as down.
    Input::queueGamepadButton(GamepadButton::DPadUp, true);
    Input::queueKey(KeyCode::Space, true);
    Input::beginFrame();
    EXPECT_TRUE(Input::getButtonDown("Jump"));
    // Game code asks every frame, so the unknown name is read three times and may be logged only
    // once.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Input::getButton("Xbox_A"));
    }
    EXPECT_EQ(Log::count("no virtual button \"Xbox_A\""), 1u) << "reported once";
    EXPECT_EQ(engineErrors(), 1u);
}

TEST_F(VirtualButtonsTest, ButtonsLoadedMidPressStartAsHeld) {
    Input::queueKey(KeyCode::W, true);
    // Two frames pass so that the down edge of W is already over when the file is loaded.
    Input::beginFrame();
    Input::beginFrame();
    ASSERT_TRUE(VirtualButtons::load(write(R"({"buttons": {"Jump": {"keys": ["W"]}}})")));
    // No frame is stepped after the load, so the new button must take its state from the keys as
    // they are now.
    EXPECT_TRUE(Input::getButton("Jump"));
    EXPECT_FALSE(Input::getButtonDown("Jump")) << "W went down two frames ago";
}

TEST(GamepadNames, ScriptAndFileNamesMapToButtons) {
    struct Case {
        const char* name;
        GamepadButton button;
    };
    // Case does not have to match, as "start" shows, and "select" is a second name for Back.
    const Case cases[] = {
        {"A", GamepadButton::A},         {"start", GamepadButton::Start},
        {"Back", GamepadButton::Back},   {"DPadLeft", GamepadButton::DPadLeft},
        {"select", GamepadButton::Back}, {"RightShoulder", GamepadButton::RightShoulder}};
    for (const Case& c : cases) {
        EXPECT_EQ(gamepadButtonFromName(c.name), c.button) << c.name;
    }
    EXPECT_FALSE(gamepadButtonFromName("Triangle").has_value());
    EXPECT_FALSE(gamepadButtonFromName("").has_value());
}

}  // namespace
}  // namespace engine
