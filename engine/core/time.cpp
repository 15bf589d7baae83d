#include "engine/core/time.h"

#include <algorithm>

namespace engine {

double Time::advance(double unscaledDt) {
    // Not-a-number and negative lengths (a clock that went backwards) count as no time at all.
    const double dt = unscaledDt > 0.0 ? std::min(unscaledDt, kMaxFrameSeconds) : 0.0;
    TimeState& c = clock();
    c.unscaledDelta = dt;
    c.delta = dt * c.scale;
    c.time += c.delta;
    c.unscaledTime += dt;
    ++c.frameCount;
    return dt;
}

void Time::reset() {
    clock() = TimeState{};
}

}  // namespace engine
