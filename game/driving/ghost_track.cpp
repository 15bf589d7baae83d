/*
 * Resamples a run's uneven frames to the ghost's fixed rate, and reads poses back at any moment.
 * Both directions rest on sample i standing at i / kSampleRate seconds and share blendPoses.
 */
#include "game/driving/ghost_track.h"

#include <algorithm>
#include <cmath>

namespace game {

GhostRecorder::GhostRecorder(size_t capacity) : capacity_(capacity) {
    samples_.reserve(capacity_);
}

void GhostRecorder::clear() {
    samples_.clear();
    hasLast_ = false;
    overflowed_ = false;
}

void GhostRecorder::add(double seconds, const GhostSample& pose) {
    if (overflowed_) {
        return;
    }
    for (;;) {
        // Taken from the sample count, so no rounding error builds up. At 20 a second, a frame
        // from 0.04 to 0.16 s yields the samples for 0.05, 0.10 and 0.15.
        const double due = static_cast<double>(samples_.size()) / GhostRun::kSampleRate;
        if (due > seconds) {
            break;
        }
        // Tested only when another sample is due, so a run that exactly fills the buffer is still
        // whole.
        if (samples_.size() == capacity_) {
            overflowed_ = true;
            return;
        }
        // The frame before this one and this one stand either side of the sample's moment.
        const double span = seconds - lastSeconds_;
        const float t = hasLast_ && span > 0.0
                            ? static_cast<float>(std::clamp((due - lastSeconds_) / span, 0.0, 1.0))
                            : 1.0f;
        samples_.push_back(hasLast_ ? blendPoses(last_, pose, t) : pose);
    }
    last_ = pose;
    lastSeconds_ = seconds;
    hasLast_ = true;
}

GhostSample blendPoses(const GhostSample& a, const GhostSample& b, float t) {
    GhostSample out;
    out.position = a.position + (b.position - a.position) * t;
    // q and -q are the same rotation; negating one when the dot product is negative keeps the
    // blend on the shorter arc.
    out.rotation = glm::slerp(
        a.rotation, glm::dot(a.rotation, b.rotation) < 0.0f ? -b.rotation : b.rotation, t);
    out.steer = a.steer + (b.steer - a.steer) * t;
    out.frontSpin = a.frontSpin + (b.frontSpin - a.frontSpin) * t;
    out.rearSpin = a.rearSpin + (b.rearSpin - a.rearSpin) * t;
    return out;
}

GhostSample ghostPoseAt(std::span<const GhostSample> samples, double seconds) {
    if (samples.empty()) {
        return {};
    }
    const double at = std::max(seconds, 0.0) * GhostRun::kSampleRate;
    const double whole = std::floor(at);
    // Compared as doubles before the cast, so a very late time cannot overflow the index, and i +
    // 1 below stays in range.
    if (whole >= static_cast<double>(samples.size() - 1)) {
        return samples.back();
    }
    const auto i = static_cast<size_t>(whole);
    return blendPoses(samples[i], samples[i + 1], static_cast<float>(at - whole));
}

}  // namespace game
