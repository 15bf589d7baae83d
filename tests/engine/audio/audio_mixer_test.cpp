/*
 * Checks the loudness side of the audio engine: the conversion between decibels and gain, which
 * mixer parameters can be reached by name, and how the "volume" parameter scales the sum of all
 * playing sources. The first two tests need no sources, the second using a mixer of its own. The
 * last one sets the shared main mixer and measures rendered samples.
 */
#include <cmath>
#include <limits>

#include "audio_test_support.h"

namespace engine::audio_test {
namespace {

TEST(Decibels, ConvertToGainWithMinus80AsSilence) {
    struct Case {
        float decibels;
        float gain;
    };
    // Gain is 10^(dB / 20), so -20 dB gives 0.1. It is capped at 10, which is why 40 dB gives no
    // more than 20, and -80 dB or less and NaN give exact silence.
    const Case cases[] = {
        {0.0f, 1.0f},    {-6.0206f, 0.5f},
        {-20.0f, 0.1f},  {-60.0f, 0.001f},
        {20.0f, 10.0f},  {40.0f, 10.0f},
        {-80.0f, 0.0f},  {-79.9f, 1.0116e-4f},
        {-500.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(decibelsToGain(c.decibels), c.gain, c.gain * 1e-3f + 1e-9f) << c.decibels;
    }
    EXPECT_FLOAT_EQ(gainToDecibels(0.5f), -6.0206f);
    EXPECT_FLOAT_EQ(gainToDecibels(0.0f), AudioMixer::kSilentDecibels);
}

TEST(Mixer, OnlyExposedParametersCanBeSetOrRead) {
    AudioMixer mixer;
    // The odd start value shows that getFloat really writes the 0 checked below.
    float v = 123.0f;
    EXPECT_TRUE(mixer.getFloat("volume", v));
    EXPECT_EQ(v, 0.0f);
    EXPECT_FALSE(mixer.setFloat("Volume", -10.0f));
    EXPECT_FALSE(mixer.getFloat("music", v));
    EXPECT_EQ(v, 0.0f);
    EXPECT_FLOAT_EQ(mixer.masterGain(), 1.0f);

    mixer.exposeParameter("music", 0.25f);
    EXPECT_TRUE(mixer.setFloat("music", -3.0f));
    EXPECT_TRUE(mixer.getFloat("music", v));
    EXPECT_EQ(v, -3.0f);
    EXPECT_FLOAT_EQ(mixer.masterGain(), 1.0f) << "only \"volume\" drives the master gain";

    EXPECT_TRUE(mixer.setFloat("volume", -300.0f));
    EXPECT_TRUE(mixer.getFloat("volume", v));
    EXPECT_EQ(v, AudioMixer::kSilentDecibels) << "volume is kept within -80..20 dB";
    EXPECT_EQ(mixer.masterGain(), 0.0f);
}

class MasterGainTest : public AudioTest {};

TEST_F(MasterGainTest, VolumeScalesTheWholeMixAndClipsAtFullScale) {
    struct Case {
        float decibels;
        float expected;  // one source of 0.4 plus one of 0.2
    };
    // The sources add up to 0.6. At -6.0206 dB that is halved to 0.3, and at +6.0206 dB it doubles
    // to 1.2 and is clipped to 1.
    const Case cases[] = {{0.0f, 0.6f}, {-6.0206f, 0.3f}, {-80.0f, 0.0f}, {6.0206f, 1.0f}};
    for (const Case& c : cases) {
        AudioSource* a = source("A");
        AudioSource* b = source("B");
        a->playOneShot(constantClip(0.4f, 64));
        b->playOneShot(constantClip(0.2f, 64));
        ASSERT_TRUE(AudioMixer::main().setFloat("volume", c.decibels));
        for (float s : left(32)) {
            ASSERT_NEAR(s, c.expected, 1e-5f) << c.decibels << " dB";
        }
        // Only 32 of the clips' 64 frames were read, so sources left alive would still sound in
        // the next case.
        destroyImmediate(&a->gameObject());
        destroyImmediate(&b->gameObject());
    }
}

}  // namespace
}  // namespace engine::audio_test
