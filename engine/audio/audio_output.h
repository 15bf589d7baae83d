#pragma once

#include <cstddef>
#include <memory>
#include <span>

namespace engine {

// Where mixed sound goes: a device, or nowhere. Takes interleaved stereo float frames at
// AudioClip::kSampleRate.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void submit(std::span<const float> stereoFrames) = 0;
    // Stops playing at once, dropping what was queued (the app went to the background), or plays
    // again.
    virtual void setPaused(bool /*paused*/) {}
    // The device driver's name ("dummy", "pulseaudio" ...), or "none".
    virtual const char* driverName() const = 0;
};

// Drops everything; for runs without a sound device.
class SilentAudioOutput : public AudioOutput {
public:
    void submit(std::span<const float>) override {}
    const char* driverName() const override { return "none"; }
};

}  // namespace engine
