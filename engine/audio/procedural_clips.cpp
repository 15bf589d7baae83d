/*
 * Synthesises the sounds as float samples: ticks from decaying sines, applause from filtered noise
 * bursts and a hum from summed harmonics. Each maker fills a buffer, scales it with normalise()
 * and hands it to a new AudioClip. Noise comes from a locally seeded Random, so adding or moving a
 * draw changes the samples that depend on later draws. builtinClip() builds its clips on first
 * request and then shares them.
 */
#include "engine/audio/procedural_clips.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

#include "engine/core/random.h"

namespace engine {
namespace {

constexpr float kRate = static_cast<float>(AudioClip::kSampleRate);
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Rounds to the nearest frame; a negative duration gives zero frames.
size_t framesFor(float seconds) {
    return static_cast<size_t>(std::lround(std::max(seconds, 0.0f) * kRate));
}

// Scales the samples so the loudest one reaches `peak`.
void normalise(std::vector<float>& s, float peak) {
    float loudest = 0.0f;
    for (float v : s) {
        loudest = std::max(loudest, std::abs(v));
    }
    // A silent or empty buffer is left alone, since dividing by zero would turn its samples into
    // NaN. With a loudest sample of 0.35 and a peak of 0.7, the factor is 2.
    if (loudest > 0.0f) {
        const float k = peak / loudest;
        for (float& v : s) {
            v *= k;
        }
    }
}

// A decaying sine with a touch of seeded noise on the attack, so it reads as a tick.
std::vector<float> tick(float seconds, float pitchHz, float decaySeconds, float peak,
                        uint64_t seed) {
    Random rng(seed);
    std::vector<float> s(framesFor(seconds));
    const size_t attack = framesFor(0.002f);
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        float v = std::sin(kTwoPi * pitchHz * t) * std::exp(-t / decaySeconds);
        if (i < attack) {
            // The noise weight falls in a line from 1 at the first frame towards 0 at `attack`, so
            // the noise leaves without a step.
            v += rng.range(-0.5f, 0.5f) *
                 (1.0f - static_cast<float>(i) / static_cast<float>(attack));
        }
        s[i] = v;
    }
    // A short fade-out so the clip ends on zero, without a pop.
    const size_t fade = std::min(s.size(), framesFor(0.003f));
    // Counts back from the end: the last sample is multiplied by 0, the one before it by 1/fade.
    // Limiting `fade` to the clip's size keeps the index from wrapping below zero.
    for (size_t i = 0; i < fade; ++i) {
        s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    }
    // Scaling comes last because the noise and the fade both change which sample is loudest.
    normalise(s, peak);
    return s;
}

// RBJ band-pass biquad (constant peak gain), enough to colour white noise like a hand clap.
class BandPass {
public:
    // A larger q makes alpha smaller and the band narrower. This filter's middle feed-forward
    // coefficient is zero, so there is no b1_, and x1_ is kept only to become x2_ on the next
    // call.
    BandPass(float centreHz, float q) {
        const float w = kTwoPi * centreHz / kRate;
        const float alpha = std::sin(w) / (2.0f * q);
        const float a0 = 1.0f + alpha;
        b0_ = alpha / a0;
        b2_ = -alpha / a0;
        a1_ = -2.0f * std::cos(w) / a0;
        a2_ = (1.0f - alpha) / a0;
    }
    // Each result depends on the two inputs and outputs before it, so samples must arrive in order
    // and every separate stream needs its own instance.
    float operator()(float x) {
        const float y = b0_ * x + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    float b0_, b2_, a1_, a2_;
    float x1_ = 0.0f, x2_ = 0.0f, y1_ = 0.0f, y2_ = 0.0f;
};

// How many clappers are at it `t` seconds into a clip of `seconds`: a quick swell, a long
// plateau, then a fade as hands tire.
float crowdLevel(float t, float seconds) {
    // For a 2.5 s clip the swell is 0.5 at 0.125 s and the fade starts at 1.375 s. At 1.9375 s the
    // linear fade is 0.5, which squares to a level of 0.25. `seconds` must be positive, or the
    // fade's divisor vanishes.
    const float swell = std::min(t / 0.25f, 1.0f);
    const float fadeStart = seconds * 0.55f;
    const float fade =
        t < fadeStart ? 1.0f : std::max(0.0f, 1.0f - (t - fadeStart) / (seconds - fadeStart));
    return swell * fade * fade;
}

}  // namespace

std::shared_ptr<AudioClip> makeClickClip() {
    return std::make_shared<AudioClip>("click", 1, tick(0.025f, 1900.0f, 0.004f, 0.7f, 11));
}

std::shared_ptr<AudioClip> makeArrowClickClip() {
    return std::make_shared<AudioClip>("arrowClick", 1, tick(0.015f, 3400.0f, 0.0025f, 0.4f, 12));
}

std::shared_ptr<AudioClip> makeApplauseClip(uint64_t seed, float seconds) {
    // The lower limit keeps crowdLevel()'s divisor positive, and the upper one bounds the buffer's
    // size.
    seconds = std::clamp(seconds, 0.5f, 30.0f);
    Random rng(seed);
    const size_t frames = framesFor(seconds);
    std::vector<float> s(frames * 2, 0.0f);
    constexpr float kClapsPerSecond = 70.0f;
    // Clap onsets are a Poisson process thinned by the crowd level.
    float t = 0.0f;
    while (true) {
        // Turns a uniform draw into an exponential gap averaging 1/70 s, about 14 ms. A draw of
        // 0.5 gives 0.693 / 70, or about 10 ms.
        t += -std::log(1.0f - rng.value()) / kClapsPerSecond;
        if (t >= seconds) {
            break;
        }
        const float level = crowdLevel(t, seconds);
        // At a level of 0.25 about a quarter of the candidates become claps. A rejected one has
        // already moved `t` on, so the loop still reaches the end.
        if (rng.value() >= level) {
            continue;
        }
        BandPass filter(rng.range(700.0f, 2600.0f), rng.range(1.2f, 2.5f));
        const float gain = rng.range(0.4f, 1.0f);
        const float pan = rng.range(0.15f, 0.85f);
        const float decay = rng.range(0.004f, 0.012f);
        const size_t start = static_cast<size_t>(t * kRate);
        // After six decay times the envelope is down to about 0.0025, so cutting the burst there
        // leaves no audible step.
        const size_t length = framesFor(decay * 6.0f);
        for (size_t i = 0; i < length && start + i < frames; ++i) {
            const float env = std::exp(-static_cast<float>(i) / (decay * kRate));
            const float v = filter(rng.range(-1.0f, 1.0f)) * env * gain;
            // Bursts may overlap, so they are added. A pan of 0.15 puts 0.85 of the clap in the
            // left channel and 0.15 in the right.
            s[(start + i) * 2] += v * (1.0f - pan);
            s[(start + i) * 2 + 1] += v * pan;
        }
    }
    // A soft bed of distant hands under the near claps.
    BandPass bedLeft(1500.0f, 0.7f);
    // Each channel has its own filter and its own noise draws, which keeps the two sides different
    // and the bed wide.
    BandPass bedRight(1500.0f, 0.7f);
    for (size_t i = 0; i < frames; ++i) {
        const float level = crowdLevel(static_cast<float>(i) / kRate, seconds) * 0.08f;
        s[i * 2] += bedLeft(rng.range(-1.0f, 1.0f)) * level;
        s[i * 2 + 1] += bedRight(rng.range(-1.0f, 1.0f)) * level;
    }
    normalise(s, 0.8f);
    return std::make_shared<AudioClip>("applause", 2, std::move(s));
}

std::shared_ptr<AudioClip> makeEngineHumClip(float frequency) {
    const size_t frames = static_cast<size_t>(AudioClip::kSampleRate);
    // A whole number of cycles in the clip makes its end meet its start.
    const float cycles = std::max(1.0f, std::round(std::clamp(frequency, 1.0f, 2000.0f)));
    static constexpr float kHarmonics[] = {1.0f, 0.55f, 0.4f, 0.22f, 0.15f, 0.08f};
    std::vector<float> s(frames);
    for (size_t i = 0; i < frames; ++i) {
        const float phase = kTwoPi * cycles * static_cast<float>(i) / static_cast<float>(frames);
        float v = 0.0f;
        for (size_t h = 0; h < std::size(kHarmonics); ++h) {
            // Harmonics are whole multiples of the base phase, so they too complete whole cycles
            // and keep the loop seamless.
            v += kHarmonics[h] * std::sin(phase * static_cast<float>(h + 1));
        }
        s[i] = v;
    }
    normalise(s, 0.5f);
    return std::make_shared<AudioClip>("engineHum", 1, std::move(s));
}

std::shared_ptr<AudioClip> builtinClip(std::string_view name) {
    struct Builtin {
        std::string_view name;
        std::shared_ptr<AudioClip> (*make)();
    };
    static constexpr Builtin kBuiltins[] = {
        {"click", &makeClickClip},
        {"arrowClick", &makeArrowClickClip},
        {"applause", [] { return makeApplauseClip(1); }},
        {"engineHum", [] { return makeEngineHumClip(); }},
    };
    static std::mutex mutex;
    static std::shared_ptr<AudioClip> made[std::size(kBuiltins)];
    for (size_t i = 0; i < std::size(kBuiltins); ++i) {
        if (kBuiltins[i].name == name) {
            // The lock covers both the check and the build, so threads asking for the same clip at
            // once get one shared instance. The static slot keeps its own reference, so the clip
            // outlives its users.
            std::lock_guard lock(mutex);
            if (!made[i]) {
                made[i] = kBuiltins[i].make();
            }
            return made[i];
        }
    }
    return nullptr;
}

}  // namespace engine
