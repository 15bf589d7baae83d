#include "engine/audio/audio_system.h"

#include <cmath>

namespace engine {

AudioSystem::AudioSystem(std::unique_ptr<AudioOutput> output, AudioMixer& mixer)
    : output_(output ? std::move(output) : std::make_unique<SilentAudioOutput>()), mixer_(mixer) {}

void AudioSystem::endFrame() {
    const double seconds = pendingSeconds_;
    pendingSeconds_ = 0.0;
    advance(seconds);
}

void AudioSystem::advance(double seconds) {
    if (!(seconds > 0.0)) {
        mix_.clear();
        return;
    }
    // Whole samples of the total time so far, so sums of frame lengths that are not whole
    // samples never drift; the epsilon absorbs 0.1 + 0.2 style representation error.
    totalSeconds_ += seconds;
    const auto target =
        static_cast<uint64_t>(std::floor(totalSeconds_ * AudioClip::kSampleRate + 1e-6));
    const size_t frames = static_cast<size_t>(target - framesMixed_);
    mixer_.render(frames, mix_);
    framesMixed_ += frames;
    output_->submit(mix_);
}

}  // namespace engine
