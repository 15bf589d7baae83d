#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

// A sound in memory: mono or stereo float samples at the engine's one sample rate.
class AudioClip {
public:
    static constexpr int kSampleRate = 44100;

    // `samples` are interleaved when `channels` is 2; channels other than 1 or 2 become 1.
    AudioClip(std::string name, int channels, std::vector<float> samples);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return kSampleRate; }
    // Samples per channel.
    size_t frames() const { return frames_; }
    float length() const { return static_cast<float>(frames_) / static_cast<float>(kSampleRate); }
    const std::vector<float>& samples() const { return samples_; }
    // Frame `frame` of `channel`; a mono clip answers every channel with its one sample.
    float sample(size_t frame, int channel) const {
        return samples_[frame * static_cast<size_t>(channels_) +
                        (channels_ == 2 ? static_cast<size_t>(channel & 1) : 0u)];
    }

private:
    std::string name_;
    int channels_;
    std::vector<float> samples_;
    size_t frames_;
};

}  // namespace engine
