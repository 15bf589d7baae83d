#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/audio_output.h"
#include "engine/audio/software_mixer.h"
#include "engine/core/engine.h"

namespace engine {

// Puts sound into the engine's frame: at each frame's end it mixes exactly that frame's length
// of audio (in whole samples of the time so far) and hands it to the output. The mix follows
// the frame's own, unscaled time, so a fixed-step run plays the same samples every time.
class AudioSystem : public FrameSystem {
public:
    // Null `output`: mix, advance playback, but play to nothing.
    explicit AudioSystem(std::unique_ptr<AudioOutput> output = nullptr,
                         AudioMixer& mixer = AudioMixer::main());

    void physics(double dt) override { pendingSeconds_ += dt; }
    void endFrame() override;
    void enterBackground() override { output_->setPaused(true); }
    void enterForeground() override { output_->setPaused(false); }

    // Mixes `seconds` of sound now (tests, tools).
    void advance(double seconds);

    // The samples the latest mix produced (interleaved stereo).
    const std::vector<float>& lastMix() const { return mix_; }
    uint64_t framesMixed() const { return framesMixed_; }
    AudioOutput& output() { return *output_; }

private:
    std::unique_ptr<AudioOutput> output_;
    SoftwareMixer mixer_;
    std::vector<float> mix_;
    double pendingSeconds_ = 0.0;
    double totalSeconds_ = 0.0;
    uint64_t framesMixed_ = 0;
};

}  // namespace engine
