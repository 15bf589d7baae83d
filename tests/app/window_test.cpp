#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/object_names.h"
#include "engine/core/application.h"
#include "engine/ui/ui_frame.h"
#include "tests/app/run_game.h"
#include "tests/app/stored_keys.h"
#include "tests/app/x11_client.h"
#include "tests/game/game_fixture.h"

// The game in a real window on a private X server without a window manager, driven by real
// pointer events and closed or destroyed from outside.
namespace {

using Clock = std::chrono::steady_clock;
using testing_support::displayAnswers;
using testing_support::freshDir;
using testing_support::readFile;
using testing_support::requestClose;
using testing_support::startGame;
using testing_support::storeHolds;

constexpr int kWidth = 1024;
constexpr int kHeight = 576;

// Polls `done` until it holds or `seconds` pass.
bool waitFor(const std::function<bool()>& done, double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// Standard output of a shell command run against `display`.
std::string commandOutput(const std::string& display, const std::string& command) {
    const std::string line = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    std::string text;
    if (FILE* p = popen(line.c_str(), "r")) {
        char buffer[512];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) {
            text.append(buffer, n);
        }
        pclose(p);
    }
    return text;
}

// A private Xvfb server, killed with the test.
class Xvfb {
public:
    explicit Xvfb(std::string display) : display_(std::move(display)) {
        pid_ = fork();
        if (pid_ == 0) {
            // Gone with the test even if it dies, and never holding the test's output open.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            // No reset when the last client leaves: the test's own probes (xdotool, the
            // readiness check) come and go before the game connects, and a game that connects
            // while the server regenerates loses its window.
            execlp("Xvfb", "Xvfb", display_.c_str(), "-screen", "0", "1280x720x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        ready_ = waitFor(
                     [this] {
                         if (exited()) {
                             return true;
                         }
                         return displayAnswers(display_);
                     },
                     10.0) &&
                 !exited();
    }
    ~Xvfb() { stop(); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool ready() const { return ready_; }
    const std::string& display() const { return display_; }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            if (!waitFor([this] { return exited(); }, 5.0)) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
            pid_ = -1;
        }
    }

private:
    bool exited() {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
        }
        return pid_ <= 0;
    }

    std::string display_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// The game process, killed with the test if it is still running.
class WindowedGame {
public:
    WindowedGame(const Xvfb& x, const std::filesystem::path& dir,
                 std::vector<std::string> extraArgs = {})
        : x_(x), dir_(dir) {
        setenv("DISPLAY", x.display().c_str(), 1);
        setenv("LSAN_OPTIONS", "suppressions=" WINDOW_LSAN_SUPPRESSIONS, 1);
        std::vector<std::string> args = {"--render",   "gl",
                                         "--width",    std::to_string(kWidth),
                                         "--height",   std::to_string(kHeight),
                                         "--data-dir", (dir / "data").string(),
                                         "--scene",    "MainMenu",
                                         "--log",      (dir / "log.txt").string()};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        pid_ = startGame(args, dir / "output.txt");
        unsetenv("DISPLAY");
        unsetenv("LSAN_OPTIONS");
    }
    ~WindowedGame() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    WindowedGame(const WindowedGame&) = delete;
    WindowedGame& operator=(const WindowedGame&) = delete;

    std::string log() const { return readFile(dir_ / "log.txt"); }
    std::string output() const { return readFile(dir_ / "output.txt"); }
    bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }

    // The game's window, once it is mapped and the menu is up.
    std::optional<unsigned long> window() const {
        std::optional<unsigned long> id;
        waitFor(
            [&] {
                const std::string found = commandOutput(
                    x_.display(), "xdotool search --onlyvisible --name '^Slopester$'");
                if (!found.empty() && logged("[engine] scene loaded: MainMenu")) {
                    id = std::stoul(found);
                }
                return id.has_value();
            },
            60.0);
        return id;
    }

    // The exit status, or nothing if the game is still running after `seconds`.
    std::optional<int> exitWithin(double seconds) {
        std::optional<int> code;
        waitFor(
            [&] {
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) == pid_) {
                    pid_ = -1;
                    code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                }
                return code.has_value();
            },
            seconds);
        return code;
    }

private:
    const Xvfb& x_;
    std::filesystem::path dir_;
    pid_t pid_ = -1;
};

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The window's place and size as the X server has them.
Geometry geometryOf(const std::string& display, unsigned long window) {
    const std::string info = commandOutput(display, "xwininfo -id " + std::to_string(window));
    auto field = [&](const char* name) {
        std::smatch m;
        const std::regex re(std::string(name) + R"(:\s+(-?\d+))");
        return std::regex_search(info, m, re) ? std::stoi(m[1].str()) : -1;
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
            field("Height")};
}

class WindowTest : public GameFixture {
protected:
    // Where the menu's PLAY is drawn on a display of the window's size, from the scene's own
    // layout.
    engine::Vector2 playCentre() {
        engine::Screen::reset();
        engine::Screen::setSize(kWidth, kHeight);
        EXPECT_TRUE(engine::SceneManager::loadSceneNow("MainMenu"));
        frames(1);
        const app::NamedObject play = app::findNamedObject("op:MainMenu.Play");
        EXPECT_NE(play.object, nullptr) << play.error;
        const auto centre = play.object != nullptr ? engine::uiScreenCenter(*play.object)
                                                   : std::optional<engine::Vector2>{};
        EXPECT_TRUE(centre.has_value());
        return centre.value_or(engine::Vector2{});
    }
};

TEST_F(WindowTest, PlayPressedWhereItIsDrawnOpensTheGarage) {
    const engine::Vector2 play = playCentre();
    Xvfb x(":91");
    if (!x.ready()) {
        GTEST_SKIP() << "Xvfb cannot start on :91; the real window is not tried";
    }
    const auto dir = freshDir("window-play");
    WindowedGame game(x, dir);
    const auto window = game.window();
    ASSERT_TRUE(window) << game.output();

    const Geometry g = geometryOf(x.display(), *window);
    EXPECT_EQ(g.width, kWidth);
    EXPECT_EQ(g.height, kHeight);
    // The menu's start-up render scale must not have resized or switched the window.
    EXPECT_TRUE(game.logged("[engine] window size: 1024x576")) << game.log();

    const std::string at = std::to_string(g.x + static_cast<int>(play.x)) + " " +
                           std::to_string(g.y + static_cast<int>(play.y));
    // F11 on a server without a window manager cannot go full screen; the sizes stay true.
    commandOutput(x.display(), "xdotool mousemove " + at + " key F11");
    EXPECT_TRUE(waitFor([&] { return game.logged("[engine] window full screen: on"); }, 10.0));
    commandOutput(x.display(), "xdotool mousemove " + at + " mousedown 1 sleep 0.2 mouseup 1");
    EXPECT_TRUE(waitFor([&] { return game.logged("Active Id  is 0"); }, 30.0))
        << "no garage after PLAY at " << at << "\n"
        << game.log();
    EXPECT_EQ(geometryOf(x.display(), *window).width, kWidth);
    EXPECT_FALSE(game.logged("[engine] window size: 1280x720")) << game.log();

    ASSERT_TRUE(requestClose(x.display(), *window));
    EXPECT_EQ(game.exitWithin(30.0), std::optional<int>(0)) << game.output();
    EXPECT_TRUE(storeHolds(dir / "data" / "progress.db", "Vehicle1"));
}

TEST_F(WindowTest, AWindowDestroyedFromOutsideEndsTheGameNormally) {
    struct Case {
        const char* name;
        // Takes the window away: a command against the display, or the whole X server.
        std::function<void(Xvfb&, unsigned long)> destroy;
    };
    const Case cases[] = {
        {"windowclose",
         [](Xvfb& x, unsigned long w) {
             commandOutput(x.display(), "xdotool windowclose " + std::to_string(w));
         }},
        {"windowkill",
         [](Xvfb& x, unsigned long w) {
             commandOutput(x.display(), "xdotool windowkill " + std::to_string(w));
         }},
        {"X server gone", [](Xvfb& x, unsigned long) { x.stop(); }},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Xvfb x(":92");
        if (!x.ready()) {
            GTEST_SKIP() << "Xvfb cannot start on :92; the real window is not tried";
        }
        const auto dir = freshDir("window-gone-" + std::to_string(run++));
        testing_support::writeFile(dir / "script.txt", "set int KeptOnClose 7\nwait 100000\n");
        WindowedGame game(x, dir, {"--script", (dir / "script.txt").string()});
        const auto window = game.window();
        ASSERT_TRUE(window) << game.output();
        c.destroy(x, *window);
        EXPECT_EQ(game.exitWithin(30.0), std::optional<int>(0)) << game.output();
        EXPECT_TRUE(storeHolds(dir / "data" / "progress.db", "KeptOnClose"));
    }
}

}  // namespace
