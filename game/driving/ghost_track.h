#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "game/driving/ghost_file.h"

namespace game {

// Turns a run's frames into samples at the ghost's fixed rate, each interpolated to its exact
// moment, in a buffer sized once: a run longer than it holds stops and makes no ghost.
class GhostRecorder {
public:
    explicit GhostRecorder(size_t capacity = kGhostMaxSamples);

    void clear();
    // The vehicle's pose `seconds` into the run; frames come in order of time.
    void add(double seconds, const GhostSample& pose);
    // The run outgrew the buffer: what it recorded is not a whole run.
    bool overflowed() const { return overflowed_; }
    const std::vector<GhostSample>& samples() const { return samples_; }

private:
    std::vector<GhostSample> samples_;
    size_t capacity_;
    GhostSample last_;
    double lastSeconds_ = 0.0;
    bool hasLast_ = false;
    bool overflowed_ = false;
};

// The pose `seconds` into a recorded run, between the two samples around it; before the first
// sample the first, after the last the last.
GhostSample ghostPoseAt(std::span<const GhostSample> samples, double seconds);

// The two poses blended: `t` = 0 is `a`, 1 is `b`; the rotation the shorter way round.
GhostSample blendPoses(const GhostSample& a, const GhostSample& b, float t);

}  // namespace game
