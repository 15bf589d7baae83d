/*
 * Measures generated clips instead of comparing them with stored sound: peak level, sign changes
 * per second and the steps between neighbouring samples. One table checks length, channels and
 * level; the later tests use the measures to compare two clicks, repeat applause from a seed and
 * follow a hum across its loop point.
 */
#include "engine/audio/procedural_clips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Takes absolute values, so a deep negative swing counts as much as a positive one. A clip without
// samples gives 0.
float peak(const AudioClip& c) {
    float p = 0.0f;
    for (float s : c.samples()) {
        p = std::max(p, std::abs(s));
    }
    return p;
}

// Sign changes per second on the first channel: a rough pitch.
float crossingsPerSecond(const AudioClip& c) {
    int n = 0;
    for (size_t i = 1; i < c.frames(); ++i) {
        // Each comparison adds 0 or 1. Zero counts as positive, so -0.1, 0, 0.1 is one crossing,
        // not two. A plain sine crosses twice per cycle, so 55 Hz reads as about 110.
        n += (c.sample(i - 1, 0) < 0.0f) != (c.sample(i, 0) < 0.0f);
    }
    return static_cast<float>(n) / c.length();
}

TEST(ProceduralClips, HaveTheirLengthsChannelsAndLevels) {
    struct Case {
        std::shared_ptr<AudioClip> clip;
        const char* name;
        int channels;
        // Equal bounds demand an exact length, as for applause, which lasts 2.5 s when no length
        // is given.
        float minSeconds;
        float maxSeconds;
    };
    const Case cases[] = {
        {makeClickClip(), "click", 1, 0.01f, 0.04f},
        {makeArrowClickClip(), "arrowClick", 1, 0.005f, 0.025f},
        {makeApplauseClip(1), "applause", 2, 2.5f, 2.5f},
        {makeApplauseClip(1, 4.0f), "applause", 2, 4.0f, 4.0f},
        {makeEngineHumClip(55.0f), "engineHum", 1, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.clip->name(), c.name);
        EXPECT_EQ(c.clip->channels(), c.channels) << c.name;
        EXPECT_EQ(c.clip->frequency(), 44100);
        EXPECT_GE(c.clip->length(), c.minSeconds) << c.name;
        EXPECT_LE(c.clip->length(), c.maxSeconds) << c.name;
        EXPECT_GT(peak(*c.clip), 0.2f) << c.name;
        EXPECT_LE(peak(*c.clip), 1.0f) << c.name;
        for (int ch = 0; ch < c.channels; ++ch) {
            // A last sample far from zero would jump to silence when playback stops, which is
            // heard as a pop.
            EXPECT_LT(std::abs(c.clip->sample(c.clip->frames() - 1, ch)), 0.05f)
                << c.name << " ends on a pop";
        }
    }
}

TEST(ProceduralClips, ArrowClickIsLighterAndHigherThanClick) {
    const auto click = makeClickClip();
    const auto arrow = makeArrowClickClip();
    EXPECT_LT(peak(*arrow), peak(*click));
    EXPECT_GT(crossingsPerSecond(*arrow), crossingsPerSecond(*click) * 1.3f);
}

TEST(ProceduralClips, ApplauseRepeatsExactlyForASeed) {
    const auto a = makeApplauseClip(42);
    EXPECT_EQ(a->samples(), makeApplauseClip(42)->samples());
    EXPECT_NE(a->samples(), makeApplauseClip(43)->samples());
    // Two channels of separately panned claps, not one copied.
    float difference = 0.0f;
    for (size_t i = 0; i < a->frames(); ++i) {
        difference = std::max(difference, std::abs(a->sample(i, 0) - a->sample(i, 1)));
    }
    EXPECT_GT(difference, 0.05f);
}

TEST(ProceduralClips, EngineHumLoopsWithoutASeamAtItsPitch) {
    for (float hz : {40.0f, 55.0f, 110.0f}) {
        const auto hum = makeEngineHumClip(hz);
        const size_t n = hum->frames();
        // The step from the last sample back to the first is no bigger than steps elsewhere.
        float largestStep = 0.0f;
        // The step across the loop point is left out here because it is the one being judged.
        for (size_t i = 1; i < n; ++i) {
            largestStep =
                std::max(largestStep, std::abs(hum->sample(i, 0) - hum->sample(i - 1, 0)));
        }
        EXPECT_LE(std::abs(hum->sample(0, 0) - hum->sample(n - 1, 0)), largestStep) << hz;
        // Harmonics add crossings, so the fundamental bounds them from below.
        EXPECT_GE(crossingsPerSecond(*hum), 2.0f * hz - 1.0f) << hz;
        // At 55 Hz the rate must lie between 109 and 660. The 1 taken off the lower bound allows
        // for a crossing at the loop point, between the last sample and the first, which is not
        // counted.
        EXPECT_LE(crossingsPerSecond(*hum), 2.0f * hz * 6.0f) << hz;
    }
}

}  // namespace
}  // namespace engine
