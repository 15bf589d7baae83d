#pragma once

#include <cstdint>

namespace engine {

// Frame time: scaled and unscaled. The time scale is process-wide and survives scene loads.
class Time {
public:
    // The longest frame the game clock counts. A longer one (a stall, a slow phone, a large
    // fixed step) counts as this long for physics, timers, routines and delayed calls alike, so
    // they never disagree and physics never has to spiral to catch up.
    static constexpr double kMaxFrameSeconds = 0.25;

    static float deltaTime() { return static_cast<float>(delta_); }
    static double deltaTimeAsDouble() { return delta_; }
    static float unscaledDeltaTime() { return static_cast<float>(unscaledDelta_); }
    static double unscaledDeltaTimeAsDouble() { return unscaledDelta_; }
    static float time() { return static_cast<float>(time_); }
    static double timeAsDouble() { return time_; }
    static float unscaledTime() { return static_cast<float>(unscaledTime_); }
    static double unscaledTimeAsDouble() { return unscaledTime_; }
    static float timeScale() { return scale_; }
    static void setTimeScale(float scale) { scale_ = scale < 0.0f ? 0.0f : scale; }
    static int64_t frameCount() { return frameCount_; }
    static float fixedDeltaTime() { return fixedDelta_; }
    static void setFixedDeltaTime(float dt) { fixedDelta_ = dt; }

    // Called by the engine at the start of each frame with the real (or fixed) frame length;
    // returns the unscaled length the clock counted (clamped to 0..kMaxFrameSeconds).
    static double advance(double unscaledDt);
    static void reset();

private:
    static inline double delta_ = 0.0;
    static inline double unscaledDelta_ = 0.0;
    static inline double time_ = 0.0;
    static inline double unscaledTime_ = 0.0;
    static inline float scale_ = 1.0f;
    static inline int64_t frameCount_ = 0;
    static inline float fixedDelta_ = 1.0f / 120.0f;
};

}  // namespace engine
