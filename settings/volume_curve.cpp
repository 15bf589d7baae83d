/*
 * Converts slider positions to decibels and back, each halving costing 10 dB: 0.25 gives -20 dB,
 * and -20 dB gives 0.25.
 */
#include "settings/volume_curve.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_mixer.h"

namespace settings {
namespace {

constexpr float kDecibelsPerHalving = 10.0f;
constexpr float kSilent = engine::AudioMixer::kSilentDecibels;

}  // namespace

float volumeDecibels(float position) {
    // Negated so that NaN also counts as silent.
    if (!(position > 0.0f)) {
        return kSilent;
    }
    return std::clamp(kDecibelsPerHalving * std::log2(std::min(position, 1.0f)), kSilent, 0.0f);
}

float volumePosition(float decibels) {
    if (!(decibels > kSilent)) {
        return 0.0f;
    }
    return std::exp2(std::min(decibels, 0.0f) / kDecibelsPerHalving);
}

}  // namespace settings
