#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/script.h"
#include "engine/math/math.h"

namespace app {

// Plays a script in frame order: before each frame it runs every action that is due, until one
// that lets time pass (wait, frames) or the end.
class ScriptPlayer {
public:
    enum class Status { Running, Finished, Quit, ExpectationFailed, Error };
    using ScreenshotFn = std::function<bool(const std::filesystem::path&, std::string* error)>;
    // Takes the GL context away and makes a new one; false with `error` set.
    using LoseContextFn = std::function<bool(std::string* error)>;

    ScriptPlayer(Script script, std::filesystem::path screenshotDir, ScreenshotFn screenshot,
                 LoseContextFn loseContext = {});

    Status beforeFrame();
    // Time the app spent in the background since the last call, where no frame runs: `wait` and
    // `frames` count it so that they end there too, while the game's clocks stand still.
    void passInBackground(double seconds);
    Status status() const { return status_; }
    // 0 for a finished script or quit, 1 for a failed expectation, 2 for a script error.
    int exitCode() const;
    const std::string& message() const { return message_; }

private:
    bool run(const ScriptAction& a);
    bool expect(const ScriptAction& a);
    bool fail(const ScriptAction& a, const std::string& expected, const std::string& found);
    bool error(const ScriptAction& a, const std::string& what);
    // Unscaled game time plus the time spent in the background.
    double clock() const;

    Script script_;
    size_t next_ = 0;
    int64_t framesLeft_ = 0;
    double waitUntil_ = -1.0;
    double backgroundSeconds_ = 0.0;
    std::vector<std::string> releaseKeys_;
    std::optional<engine::Vector2> releasePointerAt_;
    std::filesystem::path screenshotDir_;
    ScreenshotFn screenshot_;
    LoseContextFn loseContext_;
    Status status_ = Status::Running;
    std::string message_;
};

}  // namespace app
