/*
 * Tests where pixels end up when a GL device draws to the screen, to render targets and to
 * textures, and which way up they come back. Most tests paint a known area or texture, read the
 * result back and sample points on both sides of an edge, so a flip or an offset fails. Render
 * targets are first drawn into, then unbound, then sampled by a draw to the screen. Image rows
 * read back run from the top down, while uploaded texture rows run from the bottom up.
 */
#include "tests/engine/render/gl/gl_test_support.h"

namespace engine::test {
namespace {

// Alpha is 255 in all three because the comparison covers alpha too.
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

const char* kTexturedVertex =
    "in vec3 a_Position; in vec2 a_UV; out vec2 v_uv;\n"
    "void main() { v_uv = a_UV; gl_Position = vec4(a_Position, 1.0); }\n";

// Adds a helper that shows a 2D texture or render target on a mesh, which is how these tests look
// at what a texture holds.
class GlTargetTest : public GlDeviceTest {
protected:
    // Draws `mesh` with a fragment shader sampling `sampler` (a 2D texture named _MainTex).
    void drawTextured(GpuHandle mesh, GpuHandle texture) {
        // Compiled on first use and kept for the rest of the test. GoogleTest builds a new fixture
        // for each test, so the handle can't outlive the device it belongs to.
        if (textured_ == 0) {
            textured_ = program(kTexturedVertex,
                                "uniform sampler2D _MainTex; in vec2 v_uv; out vec4 o;\n"
                                "void main() { o = texture(_MainTex, v_uv); }\n");
            // A failed ASSERT leaves just this helper; the calling test carries on without the
            // draw.
            ASSERT_NE(textured_, 0u);
        }
        UniformValue u;
        u.name = "_MainTex";
        u.kind = UniformValue::Kind::Texture;
        u.texture = texture;
        DrawCall call;
        call.program = textured_;
        call.mesh = mesh;
        call.indexCount = 6;
        // The uniform is a local passed by address, so it has to live until the draw below
        // returns.
        call.uniforms = &u;
        call.uniformCount = 1;
        device().draw(call);
    }
    GpuHandle textured_ = 0;
};

// Clip space has y pointing up, so the quad from y = 0 to 1 must fill rows 0 to 31 of the 64 read
// back.
TEST_F(GlTargetTest, ReadScreenIsTopDown) {
    GpuHandle prog = tintProgram();
    device().clear(true, true, {0, 0, 0, 1});
    drawTint(prog, quad(-1, 0, 1, 1), {1, 0, 0, 1});  // the upper half in clip space
    std::vector<uint8_t> rgba = screen();
    EXPECT_TRUE(near(at(rgba, kSize, 3, 0), kRed));
    // Row 31 is the last red one and row 33 below is safely black; sampling close to the edge
    // catches an image that is shifted as well as one that is flipped.
    EXPECT_TRUE(near(at(rgba, kSize, kSize - 3, kSize / 2 - 1), kRed));
    EXPECT_TRUE(near(at(rgba, kSize, 3, kSize / 2 + 1), kBlack));
    EXPECT_TRUE(near(at(rgba, kSize, 3, kSize - 1), kBlack));
    // A smaller read is the screen's top-left corner.
    std::vector<uint8_t> corner;
    ASSERT_TRUE(device().readScreen(8, 8, corner));
    // Row 7 of an 8-row read is red only if the read starts at the top; the bottom-left corner
    // would be black.
    EXPECT_TRUE(near(at(corner, 8, 0, 7), kRed));
}

TEST_F(GlTargetTest, ResizeScreenChangesWhatReadScreenReturns) {
    device().resizeScreen(40, 24);
    std::vector<uint8_t> rgba;
    // The screen is now 40×24, so asking for 64×64 must be refused instead of padded.
    EXPECT_FALSE(device().readScreen(kSize, kSize, rgba));
    GpuHandle prog = tintProgram();
    device().clear(true, true, {0, 0, 0, 1});
    drawTint(prog, quad(0, -1, 1, 1), {1, 0, 0, 1});  // the right half
    ASSERT_TRUE(device().readScreen(40, 24, rgba));
    ASSERT_EQ(rgba.size(), 40u * 24u * 4u);
    // The quad begins at column 20 of 40. Columns 39 and 21 lie inside it and 18 outside, and rows
    // 23, 0 and 12 cover the new height.
    EXPECT_TRUE(near(at(rgba, 40, 39, 23), kRed));
    EXPECT_TRUE(near(at(rgba, 40, 21, 0), kRed));
    EXPECT_TRUE(near(at(rgba, 40, 18, 12), kBlack));
}

// Follows one image through both ways out of a target: a direct read, and sampling it as a
// texture.
TEST_F(GlTargetTest, RenderTargetDrawnIntoIsSampledAndReadBack) {
    GpuHandle target = device().createRenderTarget({16, 16, 24});
    ASSERT_NE(target, 0u);
    GpuHandle prog = tintProgram();
    device().setRenderTarget(target);
    device().clear(true, true, {0, 0, 0, 1});
    // Covers columns 0 to 7 of 16, so the samples at 2 and 13 sit well inside each half.
    drawTint(prog, quad(-1, -1, 0, 1), {0, 1, 0, 1});  // left half green
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(device().readRenderTarget(target, rgba));
    ASSERT_EQ(rgba.size(), 16u * 16u * 4u);
    EXPECT_TRUE(near(at(rgba, 16, 2, 8), kGreen));
    EXPECT_TRUE(near(at(rgba, 16, 13, 8), kBlack));

    // Back to the screen before the target is sampled; reading a texture while it is being drawn
    // into is undefined in OpenGL.
    device().setRenderTarget(0);
    // Red occurs nowhere in the target, so if the textured draw does nothing both samples below
    // fail.
    device().clear(true, true, {1, 0, 0, 1});
    drawTextured(quad(-1, -1, 1, 1), target);
    std::vector<uint8_t> shown = screen();
    // Screen column 8 maps to texel 2 of 16, in the green half, and column 56 to texel 14, in the
    // black half.
    EXPECT_TRUE(near(at(shown, kSize, 8, kSize / 2), kGreen));
    EXPECT_TRUE(near(at(shown, kSize, kSize - 8, kSize / 2), kBlack));
    // Handle 0 samples white.
    drawTextured(quad(-1, -1, 1, 1), 0);
    EXPECT_TRUE(near(at(screen(), kSize, 8, 8), {255, 255, 255, 255}));
    device().destroyRenderTarget(target);
}

// Draws a quad at a known depth into each kind of target, then samples the target as an ordinary
// texture.
TEST_F(GlTargetTest, FloatAndDepthTargetsHoldDepthValues) {
    // A shadow map either way: RFloat keeps what the shader writes, Depth the depth buffer.
    GpuHandle depthWriter =
        program("in vec3 a_Position; void main() { gl_Position = vec4(a_Position, 1.0); }\n",
                "out vec4 o; void main() { o = vec4(gl_FragCoord.z); }\n");
    for (TextureFormat format : {TextureFormat::RFloat, TextureFormat::Depth}) {
        // Point filtering, because OpenGL ES 3.0 does not offer linear filtering for depth
        // textures sampled without comparison.
        RenderTargetDesc desc{16, 16, 24, format, FilterMode::Point};
        GpuHandle target = device().createRenderTarget(desc);
        ASSERT_NE(target, 0u);
        device().setRenderTarget(target);
        // Clears to a value other than the drawn 0.5, so a draw that leaves nothing behind is
        // noticed.
        device().clear(true, true, {1, 1, 1, 1});
        DrawCall call;
        call.program = depthWriter;
        // Clip z of 0 becomes (0 + 1) / 2 = 0.5, which reads back as about 128.
        call.mesh = quad(-1, -1, 1, 1, 0.0f);  // window depth 0.5
        call.indexCount = 6;
        device().draw(call);
        device().setRenderTarget(0);
        device().clear(true, true, {0, 0, 0, 1});
        drawTextured(quad(-1, -1, 1, 1), target);
        Rgba p = at(screen(), kSize, kSize / 2, kSize / 2);
        // Compares red alone, since a one-channel texture holds its value there.
        EXPECT_NEAR(p.r, 128, 3) << static_cast<int>(format);
        device().destroyRenderTarget(target);
    }
}

// The first pixel in memory belongs at the bottom left of the screen, the opposite of the row
// order used when reading back.
TEST_F(GlTargetTest, TexturesUploadBottomUpRowsAndUpdate) {
    // 2×2, rows bottom-up: red green / blue white, drawn over the whole screen with Point filter.
    std::vector<uint8_t> pixels = {255, 0, 0,   255, 0,   255, 0,   255,
                                   0,   0, 255, 255, 255, 255, 255, 255};
    TextureDesc desc{2, 2, TextureFormat::ARGB32, FilterMode::Point, WrapMode::Clamp};
    GpuHandle texture = device().createTexture(desc, pixels.data());
    ASSERT_NE(texture, 0u);
    GpuHandle mesh = quad(-1, -1, 1, 1);
    drawTextured(mesh, texture);
    std::vector<uint8_t> rgba = screen();
    // Row 60 is near the bottom, so it shows the first uploaded row; row 4 below shows the second.
    EXPECT_TRUE(near(at(rgba, kSize, 4, kSize - 4), kRed));
    EXPECT_TRUE(near(at(rgba, kSize, kSize - 4, kSize - 4), kGreen));
    EXPECT_TRUE(near(at(rgba, kSize, 4, 4), {0, 0, 255, 255}));

    // Turns the first texel from red (255, 0, 0) into green (0, 255, 0) and leaves the rest alone.
    pixels[0] = 0;
    pixels[1] = 255;
    device().updateTexture(texture, desc, pixels.data());
    drawTextured(mesh, texture);
    EXPECT_TRUE(near(at(screen(), kSize, 4, kSize - 4), kGreen));

    // A resize on update reallocates: a 1×1 black texture.
    const uint8_t black[4] = {0, 0, 0, 255};
    device().updateTexture(texture, {1, 1}, black);
    drawTextured(mesh, texture);
    // Samples the top right, which was white in the 2×2 image, so old contents that survived the
    // resize would show.
    EXPECT_TRUE(near(at(screen(), kSize, kSize - 4, 4), kBlack));
    device().destroyTexture(texture);
}

// Checks that face indices mean the same directions for an uploaded cube texture as for a cube
// target cleared face by face.
TEST_F(GlTargetTest, CubeTexturesAndCubeTargetFacesAreSampledByDirection) {
    GpuHandle prog = program(
        "in vec3 a_Position; out vec2 v; void main() { v = a_Position.xy; "
        "gl_Position = vec4(a_Position, 1.0); }\n",
        "uniform samplerCube _Cube; uniform vec4 u_Dir; in vec2 v; out vec4 o;\n"
        "void main() { o = texture(_Cube, u_Dir.xyz); }\n");
    ASSERT_NE(prog, 0u);
    // Face i is (i * 40, 255 - i * 40, 0).
    std::vector<uint8_t> faces;
    // Appends six faces of 2×2 pixels, 96 bytes in one block, with the faces one after the other.
    // Face 5 becomes (200, 55, 0).
    for (int face = 0; face < 6; ++face) {
        for (int p = 0; p < 4; ++p) {
            faces.insert(faces.end(), {static_cast<uint8_t>(face * 40),
                                       static_cast<uint8_t>(255 - face * 40), 0, 255});
        }
    }
    GpuHandle cube = device().createTexture(
        {2, 2, TextureFormat::ARGB32, FilterMode::Point, WrapMode::Clamp, false, true},
        faces.data());
    GpuHandle cubeTarget = device().createRenderTarget(
        {4, 4, 0, TextureFormat::Default, FilterMode::Point, WrapMode::Clamp, true});
    ASSERT_NE(cubeTarget, 0u);
    for (int face = 0; face < 6; ++face) {
        // The second argument picks the cube face that is drawn into.
        device().setRenderTarget(cubeTarget, face);
        device().clear(true, false, {face / 10.0f, 0, 1, 1});
    }
    device().setRenderTarget(0);
    // Ordered +x, -x, +y, -y, +z, -z, the order of OpenGL's cube faces, so the array index is also
    // the face number. The shader ignores the fourth component.
    const float directions[6][4] = {{1, 0, 0, 0},  {-1, 0, 0, 0}, {0, 1, 0, 0},
                                    {0, -1, 0, 0}, {0, 0, 1, 0},  {0, 0, -1, 0}};
    GpuHandle mesh = quad(-1, -1, 1, 1);
    for (int face = 0; face < 6; ++face) {
        for (GpuHandle texture : {cube, cubeTarget}) {
            UniformValue u[2];
            u[0].name = "_Cube";
            u[0].kind = UniformValue::Kind::Texture;
            u[0].texture = texture;
            // Marks the handle as a cube map, as the shader declares a samplerCube.
            u[0].textureIsCube = true;
            u[1].name = "u_Dir";
            u[1].kind = UniformValue::Kind::Vec4;
            u[1].data = directions[face];
            DrawCall call;
            call.program = prog;
            call.mesh = mesh;
            call.indexCount = 6;
            call.uniforms = u;
            call.uniformCount = 2;
            device().draw(call);
            Rgba p = at(screen(), kSize, kSize / 2, kSize / 2);
            // Face 3 is (120, 135, 0) in the texture and (76, 0, 255) in the target. Blue tells
            // the two apart, and red steps of 40 or 25 between faces are far above the tolerance
            // of 4.
            Rgba expected = texture == cube ? Rgba{face * 40, 255 - face * 40, 0, 255}
                                            : Rgba{face * 255 / 10, 0, 255, 255};
            EXPECT_TRUE(near(p, expected, 4)) << "face " << face << " " << p;
        }
    }
}

}  // namespace
}  // namespace engine::test
