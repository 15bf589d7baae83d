#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"

namespace game {

// The run's time on the driving level: scaled game time from the moment the driving controls
// first show (the objective's OK) to the moment the level's goal is used up (the arrival), so a
// pause (time scale 0) adds nothing and a rewind, which shows the controls again, resets nothing.
class RunTimer : public engine::Script {
    ENGINE_COMPONENT(RunTimer)
public:
    // The on-screen driving controls; when null, those of the driving level controller.
    engine::Ref<engine::GameObject> controls;

    // Seconds of the run so far, or of the whole run once it has finished.
    double seconds() const { return seconds_; }
    bool running() const { return running_; }
    bool finished() const { return finished_; }

    // What the watch does by itself, for a caller that knows better: beginRun starts a run that
    // has not started yet, finishRun ends a running one (both do nothing otherwise).
    void beginRun();
    void finishRun();

    void update() override;
    void reflect(engine::Reflector& r) override;

private:
    engine::GameObject* watchedControls() const;
    bool goalUsed() const;

    // The goals of the shown level, taken when the run begins: the one that stops being a goal
    // is the one the vehicle reached.
    std::vector<engine::Ref<engine::GameObject>> goals_;
    double seconds_ = 0.0;
    bool running_ = false;
    bool finished_ = false;
};

// "m:ss.cc", the run time as the player reads it: 11.18 s is "0:11.18", 75.5 s is "1:15.50".
// Hundredths are cut, never rounded up, so the text never shows more than was driven; a
// negative or non-finite time reads as "0:00.00".
std::string formatRunTime(double seconds);

}  // namespace game
