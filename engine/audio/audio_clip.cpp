#include "engine/audio/audio_clip.h"

namespace engine {

AudioClip::AudioClip(std::string name, int channels, std::vector<float> samples)
    : name_(std::move(name)), channels_(channels == 2 ? 2 : 1), samples_(std::move(samples)) {
    // A stereo clip with an odd sample count drops its unpaired last sample.
    samples_.resize(samples_.size() - samples_.size() % static_cast<size_t>(channels_));
    frames_ = samples_.size() / static_cast<size_t>(channels_);
}

}  // namespace engine
