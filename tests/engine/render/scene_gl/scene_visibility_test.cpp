// What a camera shows through the whole stack: projection, culling mask, oblique clip planes,
// winding inversion and replacement shaders, read back as pixels.
#include "engine/core/object.h"
#include "tests/engine/render/scene_gl/scene_gl_test_support.h"

namespace engine::scene_gl_test {
namespace {

using SceneVisibilityTest = SceneGlTest;

// The clear colour as the bytes a screen read returns: rgb() rounds each channel, so 0.1, 0.2 and
// 0.6 become (26, 51, 153). near() then allows 4 either way per channel.
const Rgb kBackgroundRgb = rgb(SceneGlTest::kBackground);

// Flat magenta, for renderers whose shader's RenderType is Opaque.
const char* kMagentaShader = R"(@shader Test/Magenta
@tags RenderType=Opaque Queue=Geometry
@pass ForwardBase cull=back
@vertex
@include common.glsl
in vec3 a_Position;
void main() {
    gl_Position = worldToClip(objectToWorld(a_Position));
}
@fragment
out vec4 fragColor;
void main() {
    fragColor = vec4(1.0, 0.0, 1.0, 1.0);
}
)";

TEST_F(SceneVisibilityTest, AnObjectShowsItsColourWhereItProjectsAndTheClearColourElsewhere) {
    struct Case {
        const char* name;
        Vector3 position;
        Color colour;
    };
    const Case cases[] = {
        {"centre", {0, 0, 0}, kRed},
        {"up and left", {-2.5f, 1.5f, 0}, kGreen},
        {"down and right", {2.5f, -1.5f, 0}, kYellow},
    };
    Camera* cam = camera({0, 0, -8});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshRenderer* r = box(c.name, c.position, unlit(c.colour));
        frame();
        const auto shot = screen();
        const Rgb at = pixelAt(shot, *cam, c.position);
        EXPECT_TRUE(near(at, rgb(c.colour))) << at;
        // The first element names std::pair so the list's type can be deduced; the bare braces
        // after it then convert to that type. No case puts its box near a corner, so all four must
        // show the clear colour.
        for (auto [x, y] :
             {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}}) {
            EXPECT_TRUE(near(pixel(shot, x, y), kBackgroundRgb)) << x << "," << y;
        }
        // The centred box is its own mirror image, so this check would find the box there instead
        // of the background.
        if (c.position.x != 0.0f) {
            // The point mirrored through the centre is empty: neither axis is flipped.
            const Vector3 mirrored{-c.position.x, -c.position.y, c.position.z};
            EXPECT_TRUE(near(pixelAt(shot, *cam, mirrored), kBackgroundRgb));
        }
        // Gone before the next case draws: the last case's mirrored point, (-2.5, 1.5), is where
        // the second case's box stood, so a leftover box would fail it.
        destroyImmediate(&r->gameObject());
    }
}

TEST_F(SceneVisibilityTest, AnObjectOnALayerOutsideTheCullingMaskIsAbsent) {
    constexpr int kLayer = 9;
    struct Case {
        const char* name;
        int cullingMask;
        bool drawn;
    };
    // Bit n of the mask admits layer n. Layer 9 is 1 << 9 = 512: -1 has every bit set and includes
    // it, ~512 clears just that bit, and 1 holds only layer 0.
    const Case cases[] = {
        {"every layer", -1, true},
        {"only its layer", 1 << kLayer, true},
        {"all but its layer", ~(1 << kLayer), false},
        {"only layer 0", 1, false},
    };
    Camera* cam = camera({0, 0, -6});
    MeshRenderer* r = box("Box", {0, 0, 0}, unlit(kRed));
    r->gameObject().setLayer(kLayer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cam->cullingMask = c.cullingMask;
        frame();
        const Rgb at = pixelAt(screen(), *cam, {0, 0, 0});
        EXPECT_TRUE(near(at, c.drawn ? rgb(kRed) : kBackgroundRgb)) << at;
    }
}

TEST_F(SceneVisibilityTest, AnObliqueProjectionClipsWhatLiesBehindItsPlane) {
    // Camera space looks along -z. The first plane keeps what is over 5 units ahead; the second,
    // tilted like a water surface seen from above, keeps what is above it at 5 units ahead.
    const Vector4 ahead{0, 0, -1, -5};
    // A plane (x, y, z, w) keeps the points where its dot product with (point, 1) is positive. At
    // world (0, 2, 5), which is (0, 2, -5) in camera space, this gives 1.2 + 4 - 4 = 1.2, kept; at
    // (0, -2, 5) it gives -1.2, clipped.
    const Vector4 tilted{0, 0.6f, -0.8f, -4};
    struct Case {
        const char* name;
        bool oblique;
        Vector4 plane;
        Vector3 position;
        bool visible;
    };
    // Each position that a plane hides is also drawn with the plain projection, which shows that
    // the plane, and not the view's edges, removes the box.
    const Case cases[] = {
        {"near, plain projection", false, {}, {0, 0, 3}, true},
        {"near, in front of the plane", true, ahead, {0, 0, 3}, false},
        {"far, beyond the plane", true, ahead, {0, 0, 8}, true},
        {"above the tilted plane", true, tilted, {0, 2, 5}, true},
        {"below the tilted plane", true, tilted, {0, -2, 5}, false},
        {"below, plain projection", false, {}, {0, -2, 5}, true},
    };
    Camera* cam = camera({0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshRenderer* r = box(c.name, c.position, unlit(kGreen));
        // Drops the matrix the previous case may have set, so the screen point below comes from
        // the plain projection.
        cam->resetProjectionMatrix();
        // Taken before the oblique matrix goes in; the test relies on the box landing at the same
        // x and y under either projection. pixelAt() would project with whatever matrix is set
        // after the frame.
        const Vector3 s = cam->worldToScreenPoint(c.position);
        if (c.oblique) {
            cam->setProjectionMatrix(cam->calculateObliqueMatrix(c.plane));
        }
        frame();
        // Screen y counts up from the bottom but the image's rows run down from the top, so y = 60
        // reads row 120 - 1 - 60 = 59.
        const Rgb at = pixel(screen(), static_cast<int>(s.x), kHeight - 1 - static_cast<int>(s.y));
        EXPECT_TRUE(near(at, c.visible ? rgb(kGreen) : kBackgroundRgb)) << at;
        destroyImmediate(&r->gameObject());
    }
}

TEST_F(SceneVisibilityTest, InvertCullingFlipsWhichFacesAreCulled) {
    struct Case {
        const char* name;
        float yaw;  // 0: the quad's front faces the camera
        bool invert;
        bool visible;
    };
    // The quad shows when exactly one of "front faces the camera" and "culling inverted" holds, so
    // a flag that was ignored would fail the last two rows.
    const Case cases[] = {
        {"front", 0, false, true},
        {"back", 180, false, false},
        {"back, inverted", 180, true, true},
        {"front, inverted", 0, true, false},
    };
    Camera* cam = camera({0, 0, -5});
    MeshRenderer* quad = object("Quad", meshes::quad(2.0f), {0, 0, 0}, unlit(kYellow));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quad->transform().setEulerAngles({0, c.yaw, 0});
        GL::invertCulling() = c.invert;
        frame();
        const Rgb at = pixelAt(screen(), *cam, {0, 0, 0});
        EXPECT_TRUE(near(at, c.visible ? rgb(kYellow) : kBackgroundRgb)) << at;
    }
}

TEST_F(SceneVisibilityTest, AReplacementShaderDrawsOnlyRenderersWithAMatchingTag) {
    std::string error;
    const std::shared_ptr<Shader> magenta =
        Shader::parse(kMagentaShader, "test_magenta.shader", &error);
    ASSERT_NE(magenta, nullptr) << error;
    // Full ambient light so the lit transparent object shows its own colour.
    RenderSettings::ambientLight() = kWhite;
    Camera* cam = camera({0, 0, -8});
    const Vector3 opaqueAt{-2, 0, 0};
    const Vector3 transparentAt{2, 0, 0};
    box("Opaque", opaqueAt, unlit(kRed));
    box("Transparent", transparentAt, material(shader("Transparent/Diffuse"), kBlue));
    // The replacement shader's output, vec4(1.0, 0.0, 1.0, 1.0), as bytes.
    const Rgb kMagenta{255, 0, 255};

    struct Case {
        const char* name;
        bool replace;
        const char* tag;
        Rgb opaque;
        Rgb transparent;
    };
    // Matching on RenderType swaps the shader on the Opaque box and leaves the transparent one
    // undrawn, not drawn with its own shader, so the background shows there. An empty tag matches
    // nothing in particular and replaces both.
    const Case cases[] = {
        {"no replacement", false, "", rgb(kRed), rgb(kBlue)},
        {"by RenderType", true, "RenderType", kMagenta, kBackgroundRgb},
        {"without a tag, everything", true, "", kMagenta, kMagenta},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.replace) {
            cam->setReplacementShader(magenta, c.tag);
        } else {
            cam->resetReplacementShader();
        }
        frame();
        const auto shot = screen();
        const Rgb o = pixelAt(shot, *cam, opaqueAt);
        const Rgb t = pixelAt(shot, *cam, transparentAt);
        EXPECT_TRUE(near(o, c.opaque)) << o;
        EXPECT_TRUE(near(t, c.transparent)) << t;
    }
}

}  // namespace
}  // namespace engine::scene_gl_test
