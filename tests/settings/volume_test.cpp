/*
 * Checks the pair of functions that map a slider position from 0 to 1 onto -80 to 0 dB and back.
 * The expected values follow 10 * log2(position), held within that range, and the second test runs
 * each function through the other to show that they are inverses above the silent end.
 */
#include <cmath>

#include <gtest/gtest.h>
#include "settings/volume_curve.h"

namespace {

using settings::volumeDecibels;
using settings::volumePosition;

TEST(VolumeCurve, EqualStepsHalveTheLoudnessAndTheEndsAreSilenceAndFull) {
    const struct {
        float position;
        float decibels;
    } cases[] = {{1.0f, 0.0f},      {0.5f, -10.0f},          {0.25f, -20.0f},
                 {0.0625f, -40.0f}, {1.0f / 256.0f, -80.0f}, {0.0f, -80.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_NEAR(volumeDecibels(c.position), c.decibels, 1e-4f);
    }
    // Out of range and NaN positions stay inside the mixer's range.
    EXPECT_EQ(volumeDecibels(-1.0f), -80.0f);
    EXPECT_EQ(volumeDecibels(2.0f), 0.0f);
    // NaN compares false with everything, so plain range comparisons can let it through; both
    // directions must give silence.
    EXPECT_EQ(volumeDecibels(std::nanf("")), -80.0f);
    EXPECT_EQ(volumePosition(-80.0f), 0.0f) << "silence shows as the slider's bottom";
    EXPECT_EQ(volumePosition(-300.0f), 0.0f);
    EXPECT_EQ(volumePosition(12.0f), 1.0f) << "above 0 dB shows as the top";
    EXPECT_EQ(volumePosition(std::nanf("")), 0.0f);
}

TEST(VolumeCurve, PositionsAndDecibelsRoundTrip) {
    // Lies below -80, so the first step also passes the rising check.
    float last = -1000.0f;
    for (int i = 0; i <= 80; ++i) {
        const float db = -80.0f + static_cast<float>(i);
        const float back = volumeDecibels(volumePosition(db));
        EXPECT_NEAR(back, db, 1e-3f) << db;
        EXPECT_GT(back, last) << "louder with every decibel";
        last = back;
    }
    // From just above silence: 1/256 is -80 dB, which shows as the bottom.
    for (int i = 2; i <= 256; ++i) {
        const float position = static_cast<float>(i) / 256.0f;
        EXPECT_NEAR(volumePosition(volumeDecibels(position)), position, 1e-5f) << position;
    }
}

}  // namespace
