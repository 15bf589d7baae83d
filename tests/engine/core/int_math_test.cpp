/*
 * Checks that 32-bit arithmetic wraps around on overflow, and that generators with equal seeds
 * stay in step while giving values inside the half-open ranges asked for.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/core/int_math.h"
#include "engine/core/random.h"

namespace {

TEST(WrappingArithmetic, WrapsLikeThirtyTwoBitHardware) {
    struct Case {
        int32_t a, b, sum, difference;
    };
    // In the third row the true sum is 4000000000; less 2^32 (4294967296) that is -294967296.
    const Case cases[] = {
        {INT_MAX, 1, INT_MIN, INT_MAX - 1},
        {INT_MIN, -1, INT_MAX, INT_MIN + 1},
        {2000000000, 2000000000, -294967296, 0},
        {-5, 3, -2, -8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::wrappingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(engine::wrappingSub(c.a, c.b), c.difference) << c.a << " - " << c.b;
    }
    // The product is 2^32, whose low 32 bits are all zero.
    EXPECT_EQ(engine::wrappingMul(65536, 65536), 0);
}

TEST(SeededRandom, TheSameSeedGivesTheSameDrawsInRange) {
    engine::Random a(42);
    engine::Random b(42);
    // Guards against a generator that ignores its seed.
    engine::Random c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const float va = a.value();
        EXPECT_EQ(va, b.value());
        EXPECT_GE(va, 0.0f);
        EXPECT_LT(va, 1.0f);
        const int r = a.range(-3, 4);
        EXPECT_EQ(r, b.range(-3, 4));
        EXPECT_GE(r, -3);
        EXPECT_LT(r, 4);
        differs = differs || c.value() != va;
    }
    EXPECT_TRUE(differs);
    // An empty range gives back its lower bound.
    EXPECT_EQ(a.range(5, 5), 5);
}

}  // namespace
