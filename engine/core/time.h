#pragma once

#include <cstdint>

#include "engine/core/context.h"

namespace engine {

// The clock's state, held by the engine's context.
struct TimeState {
    double delta = 0.0;
    double unscaledDelta = 0.0;
    double time = 0.0;
    double unscaledTime = 0.0;
    float scale = 1.0f;
    int64_t frameCount = 0;
    float fixedDelta = 1.0f / 120.0f;
};

// Frame time: scaled and unscaled. The time scale survives scene loads, not the engine.
class Time {
public:
    // The longest frame the game clock counts. A longer one (a stall, a slow phone, a large
    // fixed step) counts as this long for physics, timers, routines and delayed calls alike, so
    // they never disagree and physics never has to spiral to catch up.
    static constexpr double kMaxFrameSeconds = 0.25;

    static float deltaTime() { return static_cast<float>(clock().delta); }
    static double deltaTimeAsDouble() { return clock().delta; }
    static float unscaledDeltaTime() { return static_cast<float>(clock().unscaledDelta); }
    static double unscaledDeltaTimeAsDouble() { return clock().unscaledDelta; }
    static float time() { return static_cast<float>(clock().time); }
    static double timeAsDouble() { return clock().time; }
    static float unscaledTime() { return static_cast<float>(clock().unscaledTime); }
    static double unscaledTimeAsDouble() { return clock().unscaledTime; }
    static float timeScale() { return clock().scale; }
    static void setTimeScale(float scale) { clock().scale = scale < 0.0f ? 0.0f : scale; }
    static int64_t frameCount() { return clock().frameCount; }
    static float fixedDeltaTime() { return clock().fixedDelta; }
    static void setFixedDeltaTime(float dt) { clock().fixedDelta = dt; }

    // Called by the engine at the start of each frame with the real (or fixed) frame length;
    // returns the unscaled length the clock counted (clamped to 0..kMaxFrameSeconds).
    static double advance(double unscaledDt);
    static void reset();

private:
    static TimeState& clock() { return Context::current().state<TimeState>(); }
};

}  // namespace engine
