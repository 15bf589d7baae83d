#include "engine/core/time.h"

#include <algorithm>

namespace engine {

double Time::advance(double unscaledDt) {
    // Not-a-number and negative lengths (a clock that went backwards) count as no time at all.
    const double dt = unscaledDt > 0.0 ? std::min(unscaledDt, kMaxFrameSeconds) : 0.0;
    unscaledDelta_ = dt;
    delta_ = dt * scale_;
    time_ += delta_;
    unscaledTime_ += dt;
    ++frameCount_;
    return dt;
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
