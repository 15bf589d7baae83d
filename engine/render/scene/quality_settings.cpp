/*
 * Holds the table of quality levels, the chosen index and a working copy of that level, all in the
 * engine's context. Getters and setters touch only the working copy, so the table keeps its values
 * and choosing a level again discards individual changes. Shadow resolution is also limited by the
 * device, at the moment it is read.
 */
#include "engine/render/scene/quality_settings.h"

#include "engine/core/context.h"

#include <algorithm>

#include "engine/render/assets/gpu_uploader.h"

namespace engine {
namespace {

// Index into the built-in table, counted from 0: 3 is "Good".
constexpr int kDefaultLevel = 3;
constexpr int kMinShadowResolution = 16;
constexpr int kMaxShadowResolution = 4096;

std::vector<QualityLevel> builtInLevels() {
    return {
        {"Fastest", 0, false, 0.0f, 512, 0.3f},    {"Fast", 0, false, 0.0f, 512, 0.5f},
        {"Simple", 1, true, 20.0f, 512, 0.7f},     {"Good", 2, true, 40.0f, 1024, 1.0f},
        {"Beautiful", 3, true, 70.0f, 2048, 1.5f}, {"Fantastic", 4, true, 150.0f, 2048, 2.0f},
    };
}

struct State {
    std::vector<QualityLevel> levels = builtInLevels();
    int index = kDefaultLevel;
    // A copy rather than a reference into levels, so the setters cannot alter the table.
    QualityLevel current = builtInLevels()[kDefaultLevel];
};

State& state() {
    return Context::current().state<State>();
}

}  // namespace

std::vector<std::string> QualitySettings::names() {
    std::vector<std::string> out;
    for (const auto& l : state().levels) {
        out.push_back(l.name);
    }
    return out;
}

const std::vector<QualityLevel>& QualitySettings::levels() {
    return state().levels;
}

void QualitySettings::setLevels(std::vector<QualityLevel> levels) {
    // An empty table would leave setQualityLevel no valid index to clamp to, so the old one stays.
    if (levels.empty()) {
        return;
    }
    state().levels = std::move(levels);
    // Runs after the move, so the new size counts: index 5 with three new levels becomes 2. It
    // also refreshes the working copy, which would otherwise still hold a level of the old table.
    setQualityLevel(std::min(state().index, static_cast<int>(state().levels.size()) - 1));
}

int QualitySettings::qualityLevel() {
    return state().index;
}

void QualitySettings::setQualityLevel(int index) {
    State& s = state();
    s.index = std::clamp(index, 0, static_cast<int>(s.levels.size()) - 1);
    s.current = s.levels[static_cast<size_t>(s.index)];
}

int QualitySettings::pixelLightCount() {
    return state().current.pixelLightCount;
}

void QualitySettings::setPixelLightCount(int count) {
    state().current.pixelLightCount = std::max(0, count);
}

bool QualitySettings::shadows() {
    return state().current.shadows;
}

void QualitySettings::setShadows(bool on) {
    state().current.shadows = on;
}

float QualitySettings::shadowDistance() {
    return state().current.shadowDistance;
}

void QualitySettings::setShadowDistance(float distance) {
    state().current.shadowDistance = std::max(0.0f, distance);
}

int QualitySettings::shadowResolution() {
    // Limits the result without changing the stored value: 4096 on a device that holds 2048 reads
    // as 2048 and stays 4096 underneath.
    return std::min(state().current.shadowResolution, maxShadowResolution());
}

void QualitySettings::setShadowResolution(int resolution) {
    state().current.shadowResolution =
        std::clamp(resolution, kMinShadowResolution, kMaxShadowResolution);
}

int QualitySettings::maxShadowResolution() {
    const GpuUploader* device = GpuUploader::current();
    // With no device to ask, only the engine's own upper bound applies.
    if (device == nullptr) {
        return kMaxShadowResolution;
    }
    // The map is a sampled depth texture, with no renderbuffer behind it.
    const int limit = device->limits().maxTargetSide(false, false);
    return std::clamp(limit, kMinShadowResolution, kMaxShadowResolution);
}

float QualitySettings::lodBias() {
    return state().current.lodBias;
}

void QualitySettings::setLodBias(float bias) {
    // The floor keeps this distance multiplier above zero.
    state().current.lodBias = std::max(0.01f, bias);
}

void QualitySettings::reset() {
    state() = State{};
}

}  // namespace engine
