/*
 * Keeps scaled and unscaled clocks side by side; advance scales each step as it adds it, so later
 * scale changes leave past time alone.
 */
#include "engine/core/time.h"

namespace engine {

void Time::advance(double unscaledDt) {
    unscaledDelta_ = unscaledDt;
    delta_ = unscaledDt * scale_;
    time_ += delta_;
    unscaledTime_ += unscaledDt;
    ++frameCount_;
}

void Time::reset() {
    delta_ = 0.0;
    unscaledDelta_ = 0.0;
    time_ = 0.0;
    unscaledTime_ = 0.0;
    scale_ = 1.0f;
    frameCount_ = 0;
    fixedDelta_ = 1.0f / 120.0f;
}

}  // namespace engine
