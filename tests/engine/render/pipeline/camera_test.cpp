/*
 * Checks the matrices a camera derives or is given, how it maps between world, viewport and
 * screen, and which cameras count as enabled or main. One test renders frames and reads the
 * matrices back from the recorded draws; the others question the camera directly. Camera space
 * looks along −z with x to the right and y up, while an unrotated camera faces world +z, so the
 * sign of z depends on the space a point is given in.
 */
#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "tests/engine/render/pipeline/pipeline_test_support.h"

namespace engine::pipeline_test {
namespace {

using CameraTest = PipelineTest;

Vector3 toCamera(const Camera& c, const Vector3& world) {
    // With w = 1 the matrix's translation applies. A view matrix leaves w at 1, so it can be
    // dropped without a divide.
    return Vector3(c.worldToCameraMatrix() * Vector4(world, 1.0f));
}

bool near3(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    return glm::length(a - b) <= tol;
}

TEST_F(CameraTest, DerivedViewLooksAlongMinusZAndIgnoresScale) {
    Camera* cam = camera("Cam", {1, 2, 3});
    cam->transform().setEulerAngles({0, 90, 0});  // forward is now world +x
    // If scale leaked into the view, the point 5 units ahead would come out at −5 / 3 instead of
    // −5.
    cam->transform().setLocalScale({3, 3, 3});
    const Vector3 forward = cam->transform().forward();
    const Vector3 right = cam->transform().right();
    EXPECT_TRUE(near3(toCamera(*cam, {1, 2, 3}), {0, 0, 0}));
    EXPECT_TRUE(near3(toCamera(*cam, Vector3(1, 2, 3) + forward * 5.0f), {0, 0, -5}));
    EXPECT_TRUE(near3(toCamera(*cam, Vector3(1, 2, 3) + right * 2.0f), {2, 0, 0}));
    EXPECT_TRUE(near3(toCamera(*cam, {1, 4, 3}), {0, 2, 0}));
}

TEST_F(CameraTest, ExplicitMatricesReachDrawsUntilReset) {
    Camera* cam = camera("Cam");
    box("Box", {0, 0, 0}, material(opaque, kRed));
    const Matrix4x4 view = glm::lookAt(Vector3(5, 5, 5), Vector3(0), Vector3(0, 1, 0));
    const Matrix4x4 proj = glm::ortho(-4.0f, 4.0f, -3.0f, 3.0f, 0.5f, 50.0f);
    cam->setWorldToCameraMatrix(view);
    cam->setProjectionMatrix(proj);
    frame();
    ASSERT_EQ(device->draws.size(), 1u);
    // Compared exactly: a matrix set by hand has to reach the shader unchanged.
    EXPECT_EQ(device->draws[0].mat4("u_View"), view);
    EXPECT_EQ(device->draws[0].mat4("u_Projection"), proj);

    cam->resetWorldToCameraMatrix();
    cam->resetProjectionMatrix();
    // Changed only after the reset, so the second frame shows the projection being derived again
    // from the camera's current settings.
    cam->fieldOfView = 40.0f;
    // Drops the draws recorded so far, so that draws[0] below belongs to the second frame.
    device->reset();
    frame();
    ASSERT_EQ(device->draws.size(), 1u);
    EXPECT_EQ(device->draws[0].mat4("u_View"), cam->worldToCameraMatrix());
    const Matrix4x4 expected = glm::perspective(40.0f * kDegToRad, 640.0f / 360.0f, 0.3f, 1000.0f);
    EXPECT_EQ(device->draws[0].mat4("u_Projection"), expected);
}

TEST_F(CameraTest, ObliqueProjectionReplacesTheNearPlane) {
    Camera* cam = camera("Cam", {0, 0, 0});
    const Matrix4x4 original = cam->projectionMatrix();
    // A mirror 5 units ahead: only what lies beyond it stays visible.
    const Vector4 mirror{0, 0, -1, -5};
    const Matrix4x4 oblique = cam->calculateObliqueMatrix(mirror);
    auto clip = [&oblique](const Vector3& p) { return oblique * Vector4(p, 1.0f); };

    const Vector4 between = clip({0.2f, 0.1f, -3.0f});
    // A point survives clipping only when −w ≤ z ≤ w, so z below −w means it is cut by the near
    // plane.
    EXPECT_LT(between.z, -between.w) << "in front of the mirror must be clipped";
    const Vector4 onPlane = clip({0.5f, 0.3f, -5.0f});
    EXPECT_NEAR(onPlane.z / onPlane.w, -1.0f, 1e-3f);
    const Vector4 beyond = clip({0.0f, 0.0f, -20.0f});
    EXPECT_GT(beyond.z, -beyond.w);
    EXPECT_LT(beyond.z, beyond.w);
    // x and y are untouched.
    EXPECT_EQ(glm::row(oblique, 0), glm::row(original, 0));
    EXPECT_EQ(glm::row(oblique, 1), glm::row(original, 1));

    // A tilted plane keeps a point closer than the original near plane when it lies on the
    // visible side: the old near plane is gone.
    const Matrix4x4 tilted = cam->calculateObliqueMatrix({0, 1, 0, -1});
    // The plane keeps y ≥ 1, and y = 2 is one unit inside it. At only 0.1 ahead the point is still
    // too close for the original projection, as the last check confirms.
    const Vector4 close = tilted * Vector4(0.0f, 2.0f, -0.1f, 1.0f);
    EXPECT_GE(close.z, -close.w);
    const Vector4 closeOriginal = original * Vector4(0.0f, 2.0f, -0.1f, 1.0f);
    EXPECT_LT(closeOriginal.z, -closeOriginal.w);
}

TEST_F(CameraTest, ViewportAspectAndScreenPoints) {
    struct Case {
        Rect rect;
        std::optional<float> aspect;
        IntRect pixels;
        float expectedAspect;
    };
    // Rects are fractions of the 640 × 360 screen. The third starts at 0.75 and is 0.5 wide, which
    // runs past the right edge, so its width is cut to 0.25 × 640 = 160 and the aspect follows the
    // cut size.
    const Case cases[] = {
        {{0, 0, 1, 1}, std::nullopt, {0, 0, 640, 360}, 640.0f / 360.0f},
        {{0.5f, 0, 0.5f, 1}, std::nullopt, {320, 0, 320, 360}, 320.0f / 360.0f},
        {{0.75f, 0.5f, 0.5f, 0.5f}, std::nullopt, {480, 180, 160, 180}, 160.0f / 180.0f},
        {{0, 0, 1, 1}, 2.0f, {0, 0, 640, 360}, 2.0f},
    };
    Camera* cam = camera("Cam", {0, 0, 0});
    for (const Case& c : cases) {
        cam->rect = c.rect;
        // Returns to the aspect derived from the viewport, so that no case inherits an explicit
        // one.
        cam->resetAspect();
        if (c.aspect) {
            cam->setAspect(*c.aspect);
        }
        EXPECT_EQ(cam->pixelRect(), c.pixels);
        EXPECT_NEAR(cam->aspect(), c.expectedAspect, 1e-5f);
        // A point 10 ahead on the axis lands in the viewport's centre, and the ray back through
        // that screen point passes through it.
        const Vector3 s = cam->worldToScreenPoint({0, 0, 10});
        EXPECT_NEAR(s.x, c.pixels.x + c.pixels.width * 0.5f, 1e-3f);
        EXPECT_NEAR(s.y, c.pixels.y + c.pixels.height * 0.5f, 1e-3f);
        EXPECT_NEAR(s.z, 10.0f, 1e-3f);
        // Off the axis in both x and y, so a swapped or flipped axis cannot cancel out on the way
        // back.
        const Vector3 p{1.5f, -0.7f, 12.0f};
        const Ray ray = cam->screenPointToRay(cam->worldToScreenPoint(p));
        // Measured from the ray's own origin, so the check holds wherever along the line of sight
        // the ray starts.
        const Vector3 toP = glm::normalize(p - ray.origin);
        EXPECT_GT(glm::dot(toP, ray.direction), 0.99999f);
        EXPECT_TRUE(near3(cam->viewportToWorldPoint(cam->worldToViewportPoint(p)), p, 1e-3f));
    }
    auto target = std::make_shared<RenderTexture>(256, 128, 16);
    cam->rect = {};
    cam->resetAspect();
    cam->targetTexture = target;
    // With a target texture the rect is a fraction of that texture, not of the screen, and the
    // aspect becomes 256 / 128 = 2.
    EXPECT_EQ(cam->pixelRect(), (IntRect{0, 0, 256, 128}));
    EXPECT_NEAR(cam->aspect(), 2.0f, 1e-6f);
}

TEST_F(CameraTest, EnabledCamerasKeepEnableOrderAndMainIsTheFirstTagged) {
    // The last argument tags a camera as a candidate for main(). A is enabled first but not
    // tagged, so main() has to pass over it.
    Camera* a = camera("A", {}, 0, false);
    Camera* b = camera("B", {}, 0, true);
    Camera* c = camera("C", {}, 0, true);
    EXPECT_EQ(Camera::allCameras().toVector(), (std::vector<Camera*>{a, b, c}));
    EXPECT_EQ(Camera::main(), b);
    b->setEnabled(false);
    EXPECT_EQ(Camera::allCameras().toVector(), (std::vector<Camera*>{a, c}));
    EXPECT_EQ(Camera::main(), c);
    // Enabling again puts b at the end; it does not get its old place back.
    b->setEnabled(true);
    EXPECT_EQ(Camera::allCameras().toVector(), (std::vector<Camera*>{a, c, b}));
    c->gameObject().setActive(false);
    EXPECT_EQ(Camera::main(), b);
    destroyImmediate(&b->gameObject());
    EXPECT_EQ(Camera::allCameras().toVector(), (std::vector<Camera*>{a}));
    // A is still enabled, but an untagged camera is no fallback, so main() is null.
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
}  // namespace engine::pipeline_test
