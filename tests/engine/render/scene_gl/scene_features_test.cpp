// Pipeline features through the whole stack: the sun's shadow map, command lists into their own
// targets, matrix arrays reaching shaders, and per-draw hooks changing what is drawn.
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/assets/texture.h"
#include "engine/render/scene/command_buffer.h"
#include "engine/render/scene/light.h"
#include "tests/engine/render/scene_gl/scene_gl_test_support.h"

namespace engine::scene_gl_test {
namespace {

using SceneFeaturesTest = SceneGlTest;

// The clear colour in the form in which pixels are read back, for direct comparison.
const Rgb kBackgroundRgb = rgb(SceneGlTest::kBackground);

// Green when matrix _meshMatrices[_Index] holds k * 16 + column * 4 + row in every entry, red
// otherwise; blue is k / 255.
const char* kMatrixArrayShader = R"(@shader Test/MatrixArray
@tags RenderType=Opaque Queue=Geometry
@property _Index float 0
@property _meshMatrices matrixarray 200
@pass ForwardBase cull=back
@vertex
@include common.glsl
in vec3 a_Position;
void main() {
    gl_Position = worldToClip(objectToWorld(a_Position));
}
@fragment
layout(std140) uniform MeshMatrices {
    mat4 _meshMatrices[200];
};
uniform float _Index;
out vec4 fragColor;
void main() {
    int k = int(_Index + 0.5);
    mat4 m = _meshMatrices[k];
    bool intact = true;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            intact = intact && abs(m[c][r] - float(k * 16 + c * 4 + r)) < 0.25;
        }
    }
    fragColor = vec4(intact ? 0.0 : 1.0, intact ? 1.0 : 0.0, float(k) / 255.0, 1.0);
}
)";

// Colours its renderer by the camera drawing it: red for `redCamera`, green for any other.
class TintByCamera : public Script {
    ENGINE_COMPONENT(TintByCamera)
public:
    // Compared by address and not owned.
    Camera* redCamera = nullptr;
    std::vector<Camera*> seen;
    void onWillRenderObject() override {
        seen.push_back(Camera::current());
        // material() gives this renderer its own copy, so other users of the shared material keep
        // their colour. The hook runs before the draw, so the colour set here already applies to
        // it.
        getComponent<MeshRenderer>()->material()->setColor(
            "_Color", Camera::current() == redCamera ? kRed : kGreen);
    }
};

// Sun and camera both look straight down on the origin, so the centre pixel shows the caster when
// it is drawn and its shadow when it is not.
TEST_F(SceneFeaturesTest, AShadowsOnlyCasterDarkensTheGroundUnderItWithoutBeingDrawn) {
    GameObject* sunObject = GameObject::create("Sun");
    // A quarter turn about x points the light's forward axis down.
    sunObject->transform().setEulerAngles({90, 0, 0});
    Light* sun = sunObject->addComponent<Light>();
    sun->shadows = LightShadows::Hard;
    ASSERT_LT(glm::distance(sun->direction(), Vector3(0, -1, 0)), 1e-4f) << "straight down";
    Camera* cam = camera({0, 10, 0}, {90, 0, 0});
    ASSERT_LT(glm::distance(cam->transform().forward(), Vector3(0, -1, 0)), 1e-4f);
    // The ground is lit, so it can darken. The caster is unlit, so its red comes out the same
    // whatever the light does.
    object("Ground", meshes::plane(20.0f, 1), {0, 0, 0}, material(shader("Standard"), kWhite));
    MeshRenderer* caster = box("Caster", {0, 2, 0}, unlit(kRed));
    caster->transform().setLocalScale({2, 2, 2});

    enum class Sees { Caster, Shadow };
    struct Case {
        const char* name;
        ShadowCastingMode mode;
        Sees centre;
    };
    const Case cases[] = {
        {"shadows only", ShadowCastingMode::ShadowsOnly, Sees::Shadow},
        {"casting and drawn", ShadowCastingMode::On, Sees::Caster},
        {"not casting", ShadowCastingMode::Off, Sees::Caster},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One caster serves all the cases, and nothing but its mode changes between frames.
        caster->shadowCastingMode = c.mode;
        frame();
        const auto shot = screen();
        // A pixel near the corner, away from the shadow, is the reference for sunlit ground.
        const Rgb lit = pixel(shot, 8, 8);
        const Rgb centre = pixelAt(shot, *cam, {0, 0, 0});
        EXPECT_GT(lit.g, 200) << "ground in the sun " << lit;
        switch (c.centre) {
            case Sees::Caster:
                EXPECT_TRUE(near(centre, rgb(kRed))) << centre;
                break;
            case Sees::Shadow:
                // On white ground red and green stay close together; a drawn caster would push
                // them apart.
                EXPECT_LT(std::abs(centre.r - centre.g), 8) << "grey ground, no caster " << centre;
                EXPECT_LT(centre.g, lit.g / 2) << centre << " against " << lit;
                break;
        }
    }
    // Without a caster in the shadow map the same spot is lit ground.
    caster->gameObject().setActive(false);
    // The "not casting" case cannot show this, because there the caster itself hides the spot.
    frame();
    const auto shot = screen();
    EXPECT_TRUE(near(pixelAt(shot, *cam, {0, 0, 0}), pixel(shot, 8, 8)));
}

TEST_F(SceneFeaturesTest, ACommandListDrawsIntoItsOwnTargetAndLeavesTheScreenAlone) {
    Camera* cam = camera({0, 0, -5});
    // Up and to the left, so a target drawn or read upside down shows.
    const Vector3 at{-1.2f, 0.9f, 0};
    MeshRenderer* r = box("Box", at, unlit(kRed));
    frame();
    // Taken before the list is attached, as the reference for the comparison below.
    const auto before = screen();

    constexpr int kSize = 64;
    auto target = std::make_shared<RenderTexture>(kSize, kSize, 16);
    auto buffer = std::make_shared<CommandBuffer>("into texture");
    buffer->setRenderTarget(target);
    buffer->clearRenderTarget(true, true, kBlack);
    // Green here against red on the screen tells the list's draw from the camera's.
    buffer->drawRenderer(r, unlit(kGreen));
    cam->addCommandBuffer(CameraEvent::AfterEverything, buffer);
    frame();

    std::vector<uint8_t> drawn;
    ASSERT_TRUE(device().readRenderTarget(target->gpuHandle(), drawn));
    ASSERT_EQ(drawn.size(), static_cast<size_t>(kSize * kSize * 4));
    // Replayed with the camera's matrices: the box lands where it is in the camera's viewport.
    const Vector3 v = cam->worldToViewportPoint(at);
    auto inTarget = [&](float vx, float vy) {
        // Viewport y counts up from the bottom and rows count down from the top, so y is flipped:
        // 0.75 gives 63 - 48 = row 15.
        return pixelOf(drawn, kSize, static_cast<int>(vx * kSize),
                       kSize - 1 - static_cast<int>(vy * kSize));
    };
    EXPECT_TRUE(near(inTarget(v.x, v.y), rgb(kGreen))) << inTarget(v.x, v.y);
    // The opposite point must keep the clear colour, so a target filled with green would fail.
    EXPECT_TRUE(near(inTarget(1 - v.x, 1 - v.y), rgb(kBlack))) << inTarget(1 - v.x, 1 - v.y);
    EXPECT_EQ(target->lastRenderedFrame, RenderStats::frameIndex());

    const auto after = screen();
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // A difference of 1 per channel is accepted as rounding.
            changed += near(pixel(before, x, y), pixel(after, x, y), 1) ? 0 : 1;
        }
    }
    EXPECT_EQ(changed, 0) << "screen pixels changed by the command list";
    // The green material was for the list alone; the renderer still draws with its own.
    EXPECT_TRUE(near(pixelAt(after, *cam, at), rgb(kRed)));
}

TEST_F(SceneFeaturesTest, AMaterialMatrixArrayOf200ReachesTheShaderIntact) {
    std::string error;
    const std::shared_ptr<Shader> s =
        Shader::parse(kMatrixArrayShader, "test_matrix_array.shader", &error);
    ASSERT_NE(s, nullptr) << error;
    std::vector<Matrix4x4> matrices(200);
    for (int k = 0; k < 200; ++k) {
        for (int c = 0; c < 4; ++c) {
            for (int row = 0; row < 4; ++row) {
                // Numbers each entry differently, so a shifted, swapped or transposed matrix is
                // noticed. Matrix 123, column 2, row 1 holds 1968 + 8 + 1 = 1977. The largest
                // value, 3199, is exact in a float.
                matrices[static_cast<size_t>(k)][c][row] = static_cast<float>(k * 16 + c * 4 + row);
            }
        }
    }
    auto m = std::make_shared<Material>(s);
    m->setMatrixArray("_meshMatrices", matrices);
    Camera* cam = camera({0, 0, -5});
    box("Box", {0, 0, 0}, m);
    // The first matrix, one from the middle and the last, so an array cut short on its way to the
    // shader fails.
    for (int k : {0, 123, 199}) {
        SCOPED_TRACE(k);
        m->setFloat("_Index", static_cast<float>(k));
        frame();
        const Rgb at = pixelAt(screen(), *cam, {0, 0, 0});
        // Full green means all 16 entries matched, and blue repeats k to show which matrix was
        // read; 199 still fits in a byte.
        EXPECT_TRUE(near(at, {0, 255, k}, 1)) << at;
    }
}

TEST_F(SceneFeaturesTest, WillRenderHooksSeeTheDrawingCameraAndTheirChangesShowAtOnce) {
    Camera* left = camera({0, 0, -5});
    // The two cameras stand at the same place and split the screen, so one box appears once in
    // each half.
    left->rect = {0, 0, 0.5f, 1};
    Camera* right = camera({0, 0, -5}, {0, 0, 0}, false);
    right->rect = {0.5f, 0, 0.5f, 1};
    // Makes this camera draw second, which fixes the order expected in `seen`.
    right->depth = 1;
    // Blue is neither of the tints, so a hook that did not run would show.
    MeshRenderer* r = box("Box", {0, 0, 0}, unlit(kBlue));
    auto* tint = r->gameObject().addComponent<TintByCamera>();
    tint->redCamera = left;
    frame();
    EXPECT_EQ(tint->seen, (std::vector<Camera*>{left, right}));
    const auto shot = screen();
    const Rgb inLeft = pixelAt(shot, *left, {0, 0, 0});
    const Rgb inRight = pixelAt(shot, *right, {0, 0, 0});
    EXPECT_TRUE(near(inLeft, rgb(kRed))) << inLeft;
    EXPECT_TRUE(near(inRight, rgb(kGreen))) << inRight;
    // One corner from each half, to check that both cameras cleared their own part and that the
    // tint stayed on the box.
    EXPECT_TRUE(near(pixel(shot, 2, 2), kBackgroundRgb));
    EXPECT_TRUE(near(pixel(shot, kWidth - 3, 2), kBackgroundRgb));
}

}  // namespace
}  // namespace engine::scene_gl_test
