/*
 * Turns play calls into voices that start at position 0, and keeps the live sources in a list
 * owned by the current context. Each mixInto call adds the voices' samples to the output, moves
 * them on and drops those that mixVoice reports as ended. Volume and pitch are handed over at mix
 * time, so a change also reaches sounds already playing.
 */
#include "engine/audio/audio_source.h"

#include "engine/core/context.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_fields.h"
#include "engine/core/log.h"

namespace engine {
namespace {
// Held by the engine's context.
struct LiveRegistry {
    std::vector<AudioSource*> value{};
};

std::vector<AudioSource*>& registry() {
    return Context::current().state<LiveRegistry>().value;
}
}  // namespace

AudioSource::AudioSource() {
    registry().push_back(this);
}

AudioSource::~AudioSource() {
    // The context current here must be the one the constructor registered in, as only the current
    // context's list is searched.
    std::erase(registry(), this);
}

const std::vector<AudioSource*>& AudioSource::all() {
    return registry();
}

void AudioSource::setVolume(float v) {
    // Clamping alone would let NaN through, because every comparison with it is false.
    volume_ = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

void AudioSource::setPitch(float p) {
    pitch_ = std::isnan(p) ? 1.0f : std::clamp(p, 0.0f, kMaxPitch);
}

bool AudioSource::canStart(const AudioClip* what, const char* call) {
    // Checked first because the messages below read the clip's name.
    if (what == nullptr) {
        Log::engineWarning(std::string(call) + " on " + gameObject().name() + ": no clip");
        return false;
    }
    if (!isActiveAndEnabled()) {
        Log::engineWarning(std::string(call) + " on " + gameObject().name() +
                           ": the audio source is disabled; not playing " + what->name());
        return false;
    }
    Log::engineInfo("sound: " + what->name() + " on " + gameObject().name());
    return true;
}

void AudioSource::play() {
    if (!canStart(clip.get(), "play")) {
        return;
    }
    // The voice shares ownership of the clip, so assigning another to `clip` leaves the current
    // sound alone until the next play.
    main_ = AudioVoice{clip, 0.0, 1.0f, loop};
    mainPlaying_ = true;
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    if (!canStart(oneShot.get(), "playOneShot")) {
        return;
    }
    // There is no upper limit: a scale of 2 at volume 0.5 mixes at gain 1.
    const float scale = std::isnan(volumeScale) ? 0.0f : std::max(volumeScale, 0.0f);
    oneShots_.push_back(AudioVoice{std::move(oneShot), 0.0, scale, false});
}

void AudioSource::stop() {
    mainPlaying_ = false;
    main_ = AudioVoice{};
    oneShots_.clear();
}

bool AudioSource::isPlaying() const {
    return mainPlaying_ || !oneShots_.empty();
}

float AudioSource::time() const {
    if (!mainPlaying_ || !main_.clip) {
        return 0.0f;
    }
    // Position counts clip frames, so 22050 reads as 0.5 seconds.
    return static_cast<float>(main_.position / AudioClip::kSampleRate);
}

void AudioSource::onEnable() {
    if (playOnAwake && clip) {
        play();
    }
}

void AudioSource::onDisable() {
    stop();
}

void AudioSource::mixInto(float* out, size_t frames) {
    if (mainPlaying_) {
        // Loop is read live: clearing it lets a looping hum run out instead of cutting it.
        main_.loop = loop;
        mainPlaying_ = mixVoice(main_, volume_, pitch_, out, frames);
    }
    // The predicate does the mixing itself; erase_if calls it once per voice, so none is added
    // twice.
    std::erase_if(oneShots_, [&](AudioVoice& v) {
        return !mixVoice(v, volume_ * v.volumeScale, pitch_, out, frames);
    });
}

void AudioSource::reflect(Reflector& r) {
    r.field("clip", clip)
        .property("volume", &AudioSource::volume, &AudioSource::setVolume)
        .property("pitch", &AudioSource::pitch, &AudioSource::setPitch)
        .field("loop", loop)
        .field("playOnAwake", playOnAwake);
    r.op("Play", &AudioSource::play).op("Stop", &AudioSource::stop);
}

}  // namespace engine
