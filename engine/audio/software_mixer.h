#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"

namespace engine {

// One clip playing: where it is, how loud, whether it wraps.
struct AudioVoice {
    std::shared_ptr<AudioClip> clip;
    double position = 0.0;  // in clip frames; pitch moves it by fractions
    float volumeScale = 1.0f;
    bool loop = false;
};

// Adds `frames` stereo frames of `voice` into `out` (interleaved L, R) at `gain`, reading the
// clip `pitch` frames per output frame with linear interpolation. False once the voice ended.
bool mixVoice(AudioVoice& voice, float gain, float pitch, float* out, size_t frames);

// Sums every playing audio source into interleaved stereo, then applies the mixer's master
// gain and keeps samples within [-1, 1]. Pure arithmetic: the same sources and calls give the
// same samples on every machine.
class SoftwareMixer {
public:
    explicit SoftwareMixer(AudioMixer& mixer = AudioMixer::main()) : mixer_(&mixer) {}

    // Replaces `out` with the next `frames` frames (2 * frames samples) and advances playback.
    void render(size_t frames, std::vector<float>& out);

private:
    AudioMixer* mixer_;
};

}  // namespace engine
