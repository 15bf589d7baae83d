#pragma once

#include <map>
#include <string>
#include <string_view>

namespace engine {

// Decibels to a linear gain; -80 dB and below is silence.
float decibelsToGain(float decibels);
float gainToDecibels(float gain);

// The mix's named, exposed parameters. "volume" is the master gain in decibels (-80 silent,
// 0 unchanged, at most +20); other names are the game's own and only stored.
class AudioMixer {
public:
    static constexpr float kSilentDecibels = -80.0f;
    static constexpr float kMaxDecibels = 20.0f;

    AudioMixer();

    // The mixer every audio source plays through.
    static AudioMixer& main();

    // Adds a parameter (or resets an existing one) so setFloat and getFloat know its name.
    void exposeParameter(std::string name, float value);
    // False, changing nothing, when no parameter has that name.
    bool setFloat(std::string_view name, float value);
    bool getFloat(std::string_view name, float& value) const;

    float masterGain() const { return masterGain_; }
    void reset();

private:
    std::map<std::string, float, std::less<>> parameters_;
    float masterGain_ = 1.0f;
};

}  // namespace engine
