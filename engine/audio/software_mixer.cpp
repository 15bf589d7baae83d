/*
 * Reads clips at fractional positions and adds the result to an interleaved stereo buffer.
 * render() zeroes the buffer, lets the sources add their voices through mixInto() and mixVoice(),
 * then applies master gain and clamping to the finished sum, so voices can exceed the range while
 * they are being added.
 */
#include "engine/audio/software_mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"

namespace engine {

bool mixVoice(AudioVoice& voice, float gain, float pitch, float* out, size_t frames) {
    if (!voice.clip || voice.clip->frames() == 0) {
        return false;
    }
    const AudioClip& clip = *voice.clip;
    const double length = static_cast<double>(clip.frames());
    double pos = voice.position;
    for (size_t i = 0; i < frames; ++i) {
        if (pos >= length) {
            if (!voice.loop) {
                voice.position = pos;
                return false;
            }
            // A step can overshoot a tiny clip by more than its length: position 5 in a clip of 2
            // frames wraps to 1.
            pos = std::fmod(pos, length);
        }
        const size_t at = static_cast<size_t>(pos);
        const float frac = static_cast<float>(pos - static_cast<double>(at));
        const size_t next = at + 1 < clip.frames() ? at + 1 : 0;
        // The last frame blends towards frame 0 when looping, and towards silence otherwise.
        const bool hasNext = at + 1 < clip.frames() || voice.loop;
        for (int c = 0; c < 2; ++c) {
            const float a = clip.sample(at, c);
            const float b = hasNext ? clip.sample(next, c) : 0.0f;
            out[i * 2 + static_cast<size_t>(c)] += gain * (a + frac * (b - a));
        }
        pos += static_cast<double>(pitch);
    }
    voice.position = pos;
    // Reports an end reached on the buffer's final step now, not one mix later.
    if (pos >= length && !voice.loop) {
        return false;
    }
    return true;
}

void SoftwareMixer::render(size_t frames, std::vector<float>& out) {
    out.assign(frames * 2, 0.0f);
    for (AudioSource* source : AudioSource::all()) {
        source->mixInto(out.data(), frames);
    }
    const float master = mixer_->masterGain();
    for (float& s : out) {
        s = std::clamp(s * master, -1.0f, 1.0f);
    }
}

}  // namespace engine
