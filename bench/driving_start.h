#pragma once

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "game/driving/game_play.h"
#include "headless_run.h"

namespace bench {

// The driving level past its objective panel: one frame to show the panel, then its OK.
inline void passObjective(engine::Engine& eng) {
    eng.frame(kFrameSeconds);
    if (game::GamePlay::instance) {
        game::GamePlay::instance->okObjective();
    }
}

// Accelerate held from now on, and this many frames into the climb.
inline void climb(engine::Engine& eng, int frames) {
    engine::Input::queueKey(engine::KeyCode::UpArrow, true);
    for (int i = 0; i < frames; ++i) {
        eng.frame(kFrameSeconds);
    }
}

}  // namespace bench
