/*
 * Checks axis-aligned boxes stored as a center and half-sizes: building them from corners, growing
 * them, testing overlap and moving them through a matrix. Results are compared through their
 * center, half-sizes or corners with a small tolerance, as the arithmetic is in floats.
 */
#include <gtest/gtest.h>

#include "engine/render/assets/render_types.h"

namespace engine {
namespace {

void expectVec(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(Bounds, MinMaxSize) {
    const Bounds b = Bounds::fromMinMax({-1, 0, 2}, {3, 4, 6});
    expectVec(b.center, {1, 2, 4});
    expectVec(b.extents, {2, 2, 2});
    expectVec(b.min(), {-1, 0, 2});
    expectVec(b.max(), {3, 4, 6});
    expectVec(b.size(), {4, 4, 4});
}

TEST(Bounds, EncapsulatePointAndBox) {
    Bounds b{{0, 0, 0}, {1, 1, 1}};
    b.encapsulate(Vector3(3, 0, 0));
    expectVec(b.min(), {-1, -1, -1});
    expectVec(b.max(), {3, 1, 1});
    // The added box spans y from -6 to -4, so only the lower y bound moves; the upper corner stays
    // as it was.
    b.encapsulate(Bounds{{0, -5, 0}, {1, 1, 1}});
    expectVec(b.min(), {-1, -6, -1});
    expectVec(b.max(), {3, 1, 1});
}

TEST(Bounds, ContainsAndIntersects) {
    const Bounds a{{0, 0, 0}, {1, 1, 1}};
    EXPECT_TRUE(a.contains({1, 1, 1}));  // the faces count
    EXPECT_TRUE(a.contains({0, 0.5f, -0.5f}));
    EXPECT_FALSE(a.contains({1.01f, 0, 0}));
    EXPECT_TRUE(a.intersects(Bounds{{2, 0, 0}, {1, 1, 1}}));  // touching
    EXPECT_TRUE(a.intersects(Bounds{{0.5f, 0.5f, 0.5f}, {0.1f, 0.1f, 0.1f}}));
    // The other box starts at x = 2.5 - 1 = 1.5, past this one's face at 1.
    EXPECT_FALSE(a.intersects(Bounds{{2.5f, 0, 0}, {1, 1, 1}}));
    EXPECT_FALSE(a.intersects(Bounds{{0, 0, -3}, {1, 1, 1}}));
}

TEST(Bounds, TransformedByTranslationScaleAndRotation) {
    const Bounds a{{1, 0, 0}, {1, 2, 3}};
    // Scale applies before translation: center x is 1 * 2 + 10 = 12, and half-size x is 1 * 2 = 2.
    const Bounds moved = a.transformed(trs({10, 0, 0}, quatIdentity(), {2, 1, 1}));
    expectVec(moved.center, {12, 0, 0});
    expectVec(moved.extents, {2, 2, 3});
    // A quarter turn about y swaps the x and z half-sizes.
    const Bounds turned = a.transformed(trs({0, 0, 0}, quatAngleAxis(90, {0, 1, 0}), {1, 1, 1}));
    expectVec(turned.extents, {3, 2, 1});
    // The center turns about the origin as well, from +x to -z.
    expectVec(turned.center, {0, 0, -1});
    // 45 degrees: the box around the rotated box.
    const Bounds cube{{0, 0, 0}, {1, 1, 1}};
    // Each horizontal half-size becomes cos 45 + sin 45, about 1.414, while y is untouched.
    const Bounds diag = cube.transformed(trs({0, 0, 0}, quatAngleAxis(45, {0, 1, 0}), {1, 1, 1}));
    EXPECT_NEAR(diag.extents.x, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(diag.extents.y, 1.0f, 1e-5f);
    EXPECT_NEAR(diag.extents.z, std::sqrt(2.0f), 1e-5f);
}

}  // namespace
}  // namespace engine
