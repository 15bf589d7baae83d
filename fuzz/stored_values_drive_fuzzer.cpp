// Any integer, float or text under any key the game reads, then the driving level played by
// actions the input chooses: driving, pausing, restarting, winning and losing. Progress the
// store held must survive whatever the level makes of the values.
#include <cstddef>
#include <cstdint>

#include "fuzz/stored_values_harness.h"

namespace {

constexpr int kMaxActions = 24;
// Six seconds of play: a drive off the start, a level's end (about 1.3 s) and a restart. Every
// frame of the driving level costs milliseconds under the sanitizers.
constexpr int kMaxFrames = 360;

const char* const kActions[] = {
    "frames 1",
    "frames 10",
    "wait 1.5",
    "click op:GamePlay.okObjective",
    "click op:GamePlay.pauseFunction",
    "click op:GamePlay.resumeFunction",
    "click op:GamePlay.switchCameraFunction",
    "click op:GamePlay.restart",
    "click op:GamePlay.Next",
    "click op:GamePlay.Menu",
    "call GamePlay.LevelComplete",
    "call GamePlay.GameFailed",
    "call GamePlay.ChangeCamera",
    "key down Up",
    "key up Up",
    "key down Left",
    "key up Left",
};
constexpr size_t kActionCount = sizeof(kActions) / sizeof(kActions[0]);

bool always() {
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startGame("stored_values_drive");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Bytes in(data, size);
    auto store = fuzz::fillStore(in);
    const fuzz::Progress held(*store);
    if (fuzz::startScene("GamePlay3a")) {
        fuzz::playActions(in, {kActions, kActionCount}, kMaxActions, kMaxFrames, always);
    }
    // After the scene's teardown, which may write the store too.
    fuzz::endRun();
    held.checkKept(*store);
    return 0;
}
