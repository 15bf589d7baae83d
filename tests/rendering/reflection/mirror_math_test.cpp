// The mirror's plane maths against hand-computed values.
#include <gtest/gtest.h>

#include "rendering/reflection/mirror_reflection.h"
#include "rendering/reflection/planar_realtime_reflection.h"
#include "tests/engine/render/scene_gl/scene_gl_test_support.h"

namespace rendering {
namespace {

using engine::Matrix4x4;
using engine::Vector3;
using engine::Vector4;

// Allows 1e-5 per component, as results built from rounded floats such as 0.70710678 need not be
// exact.
void expectNear(const Vector3& got, const Vector3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

TEST(MirrorMath, ReflectionMatrixMirrorsPointsAcrossThePlane) {
    struct Case {
        const char* name;
        // Unit normal n and distance d, with n·p + d = 0 on the plane. For y = 0.07 the point at y
        // = 2 lies 1.93 above it, so its image is at 2 - 2 * 1.93 = -1.86.
        Vector4 plane;
        Vector3 point;
        Vector3 mirrored;
    };
    // One over the square root of two, which gives the x = y normal (h, -h, 0) unit length.
    const float h = 0.70710678f;
    const Case cases[] = {
        {"y = 0.07", {0, 1, 0, -0.07f}, {1, 2, 3}, {1, -1.86f, 3}},
        {"x = 1", {1, 0, 0, -1}, {3, 2, 3}, {-1, 2, 3}},
        {"z = -2 facing -z", {0, 0, -1, -2}, {0, 0, 0}, {0, 0, -4}},
        {"x = y", {h, -h, 0, 0}, {2, 0, 5}, {0, 2, 5}},
    };
    for (const Case& c : cases) {
        // Starts as all zeros, so an element that the function fails to set stays 0, and m[3][3]
        // would fail the check below.
        Matrix4x4 m(0.0f);
        MirrorReflection::CalculateReflectionMatrix(m, c.plane);
        expectNear(Vector3(m * Vector4(c.point, 1.0f)), c.mirrored, c.name);
        // Directions ignore the plane's distance.
        expectNear(Vector3(m * Vector4(Vector3(c.plane), 0.0f)), -Vector3(c.plane), c.name);
        // Indexed column first, so these two are in the bottom row. With w kept at 1, the Vector3
        // taken above needs no division.
        EXPECT_EQ(m[0][3], 0.0f) << c.name;
        EXPECT_EQ(m[3][3], 1.0f) << c.name;
    }
}

TEST(MirrorMath, SgnIsThreeValued) {
    EXPECT_EQ(MirrorReflection::sgn(0.3f), 1.0f);
    EXPECT_EQ(MirrorReflection::sgn(-2.0f), -1.0f);
    EXPECT_EQ(MirrorReflection::sgn(0.0f), 0.0f);
}

using MirrorCameraMath = engine::scene_gl_test::SceneGlTest;

TEST_F(MirrorCameraMath, CameraSpacePlaneMovesThePlaneByTheOffset) {
    // Camera at (0, 5, 0) looking along -z: world y is camera y, world z is camera -z.
    engine::Camera* cam = camera({0, 5, 0});
    auto* mirror = engine::GameObject::create("Mirror")->addComponent<MirrorReflection>();
    struct Case {
        Vector3 point;
        Vector3 normal;
        float side;
        Vector4 plane;
    };
    // In the first row the plane moves up to y = 0.07, which is -4.93 seen from the camera at 5,
    // so the distance is 4.93. A side of -1 negates all four numbers. In the last row the normal
    // has length 2: the offset doubles to 0.14, while the resulting normal has unit length.
    const Case cases[] = {
        {{0, 0, 0}, {0, 1, 0}, 1.0f, {0, 1, 0, 5 - 0.07f}},
        {{0, 0, 0}, {0, 1, 0}, -1.0f, {0, -1, 0, -(5 - 0.07f)}},
        {{0, 0, -3}, {0, 0, 2}, 1.0f, {0, 0, -1, 3 - 0.14f}},
    };
    for (const Case& c : cases) {
        const Vector4 p = mirror->CameraSpacePlane(*cam, c.point, c.normal, c.side);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(p[i], c.plane[i], 1e-5f) << i;
        }
    }
}

TEST_F(MirrorCameraMath, ObliqueProjectionPutsTheNearPlaneOnTheClipPlane) {
    engine::Camera* cam = camera({0, 0, 0});
    cam->fieldOfView = 60.0f;
    cam->setAspect(4.0f / 3.0f);
    const Matrix4x4 original = cam->projectionMatrix();
    // Camera space: the plane y = -1 seen from above, keeping y > -1.
    const Vector4 clip(0, 1, 0, 1);
    Matrix4x4 oblique = original;
    PlanarRealtimeReflection::CalculateObliqueMatrix(oblique, clip);
    for (int col = 0; col < 4; ++col) {
        // Compared exactly, since only row 2, which produces depth, may change; where a point
        // lands on screen must stay the same.
        for (int row : {0, 1, 3}) {
            EXPECT_EQ(oblique[col][row], original[col][row]) << col << "," << row;
        }
    }
    // Points on the plane y = -1 at different depths. Each must give z / w = -1, the near limit of
    // OpenGL clip space, which shows that the plane has taken the near plane's place.
    for (const Vector3& onPlane : {Vector3(0, -1, -2), Vector3(1, -1, -5), Vector3(-3, -1, -9)}) {
        const Vector4 c = oblique * Vector4(onPlane, 1.0f);
        EXPECT_NEAR(c.z / c.w, -1.0f, 1e-4f);
    }
    // The engine's operation agrees with ours.
    const Matrix4x4 engineOblique = cam->calculateObliqueMatrix(clip);
    // Covers row 2 element by element, which the checks above test only through the depths it
    // produces.
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            EXPECT_NEAR(engineOblique[col][row], oblique[col][row], 1e-4f);
        }
    }
}

}  // namespace
}  // namespace rendering
