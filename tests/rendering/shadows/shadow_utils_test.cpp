// Light-camera fits: where the camera lands and the orthographic box it gets.
#include <gtest/gtest.h>

#include <cmath>

#include "rendering/shadows/shadow_utils.h"
#include "tests/engine/render/scene_gl/scene_gl_test_support.h"

namespace rendering {
namespace {

using Assets::Script::Utils::ShadowUtils;
using engine::Bounds;
using engine::Camera;
using engine::Vector3;

using ShadowUtilsTest = engine::scene_gl_test::SceneGlTest;

struct Fit {
    Vector3 position;
    float size, aspect, nearClip, farClip;
};

void expectFit(const Camera& light, const Fit& want, const char* name) {
    const Vector3 p = light.transform().position();
    EXPECT_NEAR(p.x, want.position.x, 1e-3f) << name;
    EXPECT_NEAR(p.y, want.position.y, 1e-3f) << name;
    EXPECT_NEAR(p.z, want.position.z, 1e-3f) << name;
    EXPECT_TRUE(light.orthographic) << name;
    EXPECT_NEAR(light.orthographicSize, want.size, 1e-3f) << name;
    EXPECT_NEAR(light.aspect(), want.aspect, 1e-3f) << name;
    EXPECT_EQ(light.nearClipPlane, want.nearClip) << name;
    EXPECT_NEAR(light.farClipPlane, want.farClip, 1e-3f) << name;
}

TEST_F(ShadowUtilsTest, BoxFits) {
    struct Case {
        const char* name;
        Bounds box;
        Vector3 lightEuler;
        Fit want;
    };
    const Case cases[] = {
        // Looking straight down on a cube of side 2: pulled back to its top.
        {"cube from above", {{100, 0, 100}, {1, 1, 1}}, {90, 0, 0}, {{100, 1, 100}, 1, 1, 0, 2}},
        // Looking along +z at a wide box: half-width 3, half-height 1, depth 4.
        {"wide box ahead", {{0, 0, 0}, {3, 1, 2}}, {0, 0, 0}, {{0, 0, -2}, 1, 3, 0, 4}},
        // A box with no height seen edge-on would divide by zero: it gets a square view.
        {"flat box edge-on", {{0, 0, 0}, {2, 0, 1}}, {0, 0, 0}, {{0, 0, -1}, 2, 1, 0, 2}},
    };
    for (const Case& c : cases) {
        Camera* light = camera({7, 7, 7}, c.lightEuler, false);
        ShadowUtils::SetLightCamera(c.box, *light);
        expectFit(*light, c.want, c.name);
        const auto* storage = ShadowUtils::_vList.data();
        // Fitting again from the new place lands at the same place, in the same list.
        ShadowUtils::SetLightCamera(c.box, *light);
        expectFit(*light, c.want, c.name);
        EXPECT_EQ(ShadowUtils::_vList.data(), storage) << c.name << ": the list was reallocated";
        EXPECT_TRUE(std::isfinite(light->aspect())) << c.name;
    }
}

TEST_F(ShadowUtilsTest, FrustumFitWithTheMainCamerasRotationSitsOnItsNearPlane) {
    struct Case {
        const char* name;
        Vector3 position, euler;
        float fov, aspect, nearClip, farClip;
    };
    const Case cases[] = {
        {"60 degrees", {0, 0, 0}, {0, 0, 0}, 60, 1.5f, 0.3f, 50},
        {"turned and moved", {5, 2, -3}, {20, 70, 0}, 40, 2.0f, 1.0f, 30},
    };
    for (const Case& c : cases) {
        Camera* main = camera(c.position, c.euler);
        main->fieldOfView = c.fov;
        main->setAspect(c.aspect);
        main->nearClipPlane = c.nearClip;
        main->farClipPlane = c.farClip;
        Camera* light = camera({0, 40, 0}, c.euler, false);
        const float t = std::tan(c.fov * 0.5f * 3.1415927f / 180.0f);
        const Vector3 nearCentre = main->transform().transformPoint({0, 0, c.nearClip});
        const Fit want{nearCentre, t * c.farClip, c.aspect, 0, c.farClip - c.nearClip};
        ShadowUtils::SetLightCamera(*main, *light);
        expectFit(*light, want, c.name);
        const auto* storage = ShadowUtils::_vList.data();
        ShadowUtils::SetLightCamera(*main, *light);
        expectFit(*light, want, c.name);
        EXPECT_EQ(ShadowUtils::_vList.data(), storage) << c.name << ": the list was reallocated";
        EXPECT_EQ(ShadowUtils::_vList.size(), 8u);
    }
    EXPECT_NEAR(std::tan(60.0f * 0.5f * 3.1415927f / 180.0f), 0.57735f, 1e-5f);
}

}  // namespace
}  // namespace rendering
