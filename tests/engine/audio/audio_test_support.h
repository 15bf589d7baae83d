#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_output.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/audio_types.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"

namespace engine::audio_test {

inline constexpr double kDt = 1.0 / 60.0;

// A mono clip holding `value` in every one of `frames` samples: sums and gains read off exactly.
inline std::shared_ptr<AudioClip> constantClip(float value, size_t frames,
                                               std::string name = "dc") {
    return std::make_shared<AudioClip>(std::move(name), 1, std::vector<float>(frames, value));
}

// A mono clip of 0, 0.1, 0.2 ... so a sample's value says where in the clip it came from.
inline std::shared_ptr<AudioClip> rampClip(size_t frames) {
    std::vector<float> s(frames);
    for (size_t i = 0; i < frames; ++i) {
        s[i] = 0.1f * static_cast<float>(i);
    }
    return std::make_shared<AudioClip>("ramp", 1, std::move(s));
}

// Keeps everything the mix hands to the device.
class RecordingOutput : public AudioOutput {
public:
    explicit RecordingOutput(std::vector<float>* into) : into_(into) {}
    void submit(std::span<const float> frames) override {
        into_->insert(into_->end(), frames.begin(), frames.end());
    }
    const char* driverName() const override { return "recording"; }

private:
    std::vector<float>* into_;
};

// A fresh engine with the audio types registered, the main mixer at 0 dB and a quiet log.
class AudioTest : public ::testing::Test {
protected:
    AudioTest() {
        Log::setStderrEnabled(false);
        Log::clearCapture();
        registerAudioTypes();
    }
    ~AudioTest() override { Log::setStderrEnabled(true); }

    static AudioSource* source(const std::string& name) {
        return GameObject::create(name)->addComponent<AudioSource>();
    }

    // The left channel of the next `frames` frames of the main mix.
    static std::vector<float> left(size_t frames) {
        std::vector<float> stereo;
        SoftwareMixer().render(frames, stereo);
        std::vector<float> out(frames);
        for (size_t i = 0; i < frames; ++i) {
            out[i] = stereo[i * 2];
        }
        return out;
    }

    Engine eng;
};

}  // namespace engine::audio_test
