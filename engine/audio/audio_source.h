#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/software_mixer.h"
#include "engine/core/component.h"

namespace engine {

// Plays sounds from a game object: one main clip (play, stop, loop) and any number of
// overlapping one-shots. The AudioSystem mixes every live source each frame.
class AudioSource : public Script {
    ENGINE_COMPONENT(AudioSource)
public:
    static constexpr float kMaxPitch = 3.0f;

    AudioSource();
    ~AudioSource() override;
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    // Starts `clip` each time the source is enabled on an active object.
    bool playOnAwake = false;

    float volume() const { return volume_; }
    void setVolume(float v);  // clamped to 0..1
    float pitch() const { return pitch_; }
    void setPitch(float p);  // clamped to 0..kMaxPitch; 2 is an octave up and twice as fast

    // Starts `clip` from its beginning; one-shots already sounding carry on.
    void play();
    // Plays `oneShot` over whatever else this source plays, at volume * volumeScale.
    void playOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1.0f);
    // Silences the main clip and every one-shot.
    void stop();
    // Whether the main clip or any one-shot is still sounding.
    bool isPlaying() const;
    // Seconds into the main clip.
    float time() const;

    void onEnable() override;
    void onDisable() override;
    void reflect(Reflector& r) override;

    // Adds this source's next `frames` stereo frames into `out` and moves playback on.
    void mixInto(float* out, size_t frames);

    // Every live source, oldest first: the order they mix in.
    static const std::vector<AudioSource*>& all();

private:
    bool canStart(const AudioClip* what, const char* call);

    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    AudioVoice main_;
    bool mainPlaying_ = false;
    std::vector<AudioVoice> oneShots_;
};

}  // namespace engine
