/*
 * Keeps the mix's parameters in a map by name and caches the linear form of "volume" as the master
 * gain. Writes go through setFloat, which updates the stored decibels and the gain together; reset
 * restores both by hand.
 */
#include "engine/audio/audio_mixer.h"

#include "engine/core/context.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
constexpr const char* kVolume = "volume";
}

float decibelsToGain(float decibels) {
    // Written as a negated comparison so that NaN also lands here and gives silence.
    if (!(decibels > AudioMixer::kSilentDecibels)) {
        return 0.0f;
    }
    // Amplitude decibels: -20 gives 0.1, and the +20 cap gives 10.
    return std::pow(10.0f, std::min(decibels, AudioMixer::kMaxDecibels) / 20.0f);
}

float gainToDecibels(float gain) {
    if (!(gain > 0.0f)) {
        return AudioMixer::kSilentDecibels;
    }
    return std::clamp(20.0f * std::log10(gain), AudioMixer::kSilentDecibels,
                      AudioMixer::kMaxDecibels);
}

AudioMixer::AudioMixer() {
    reset();
}

AudioMixer& AudioMixer::main() {
    return Context::current().state<AudioMixer>();
}

void AudioMixer::exposeParameter(std::string name, float value) {
    // The name must exist first, since setFloat refuses unknown ones; going through setFloat
    // clamps "volume" and refreshes the gain.
    parameters_.insert_or_assign(name, 0.0f);
    setFloat(name, value);
}

bool AudioMixer::setFloat(std::string_view name, float value) {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) {
        return false;
    }
    if (name == kVolume) {
        // NaN would poison every sample after it; treat it as silence.
        value =
            std::isnan(value) ? kSilentDecibels : std::clamp(value, kSilentDecibels, kMaxDecibels);
        masterGain_ = decibelsToGain(value);
    }
    it->second = value;
    return true;
}

bool AudioMixer::getFloat(std::string_view name, float& value) const {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) {
        return false;
    }
    value = it->second;
    return true;
}

void AudioMixer::reset() {
    parameters_.clear();
    parameters_.emplace(kVolume, 0.0f);
    // Matches the 0 dB stored above.
    masterGain_ = 1.0f;
}

}  // namespace engine
