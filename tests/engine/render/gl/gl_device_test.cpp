/*
 * Draws small scenes through an OpenGL ES 3 device, reads the screen back and compares single
 * pixels with values worked out by hand. A typical test builds a program and meshes, clears,
 * draws, and then samples points chosen to lie well inside or outside the shapes. Sampled rows
 * count from the top, while viewports and clip space count upwards, so a y of kSize - 2 is near
 * the bottom edge. Tests that loop over cases clear colour and depth before each draw, because the
 * screen is shared between them.
 */
#include <array>

#include "tests/engine/render/gl/gl_test_support.h"

namespace engine::test {
namespace {

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

TEST_F(GlDeviceTest, ContextNamesItselfAndHoldsLargeMatrixArrays) {
    EXPECT_NE(context_->description().find("EGL"), std::string::npos);
    EXPECT_EQ(device().type(), GraphicsDeviceType::OpenGLES3);
    // Finding the text at position 0 means the name has to start with it, not merely contain it.
    EXPECT_EQ(device().name().rfind("OpenGL ES 3", 0), 0u) << device().name();
    EXPECT_NE(device().name().find(device().deviceName()), std::string::npos);
    EXPECT_GE(device().maxUniformBlockMatrices(), 200);
}

TEST_F(GlDeviceTest, ClearFillsTheViewportOnly) {
    device().clear(true, true, {1, 0, 0, 1});
    std::vector<uint8_t> all = screen();
    for (int i = 0; i < kSize * kSize; ++i) {
        // The assertion stops at the first wrong pixel, whose index i stands for column i % kSize
        // and row i / kSize, instead of reporting the whole screen.
        ASSERT_TRUE(near(at(all, kSize, i % kSize, i / kSize), kRed)) << i;
    }
    // Viewports count from the bottom-left, as GL does: the left half, bottom quarter.
    device().setViewport({0, 0, kSize / 2, kSize / 4});
    // In GL the viewport does not limit a clear, so the device has to confine it by other means.
    // The three samples lie inside the rectangle, to its right and above it; the last two must
    // keep the earlier red.
    device().clear(true, false, {0, 0, 1, 1});
    std::vector<uint8_t> part = screen();
    EXPECT_TRUE(near(at(part, kSize, 5, kSize - 2), kBlue));
    EXPECT_TRUE(near(at(part, kSize, kSize - 5, kSize - 2), kRed));
    EXPECT_TRUE(near(at(part, kSize, 5, 5), kRed));
}

TEST_F(GlDeviceTest, TriangleColoursItsCentreAndMissingStreamsReadDefaults) {
    // The vertex colour stream is absent, so a_Color reads the default white and the normal
    // (0,1,0).
    GpuHandle prog = program(
        "in vec3 a_Position; in vec4 a_Color; in vec3 a_Normal; out vec4 v;\n"
        "void main() { v = a_Color * vec4(0.5, a_Normal.y, 1.0, 1.0); "
        "gl_Position = vec4(a_Position, 1.0); }\n",
        "in vec4 v; out vec4 o; void main() { o = v; }\n");
    ASSERT_NE(prog, 0u);
    std::vector<Vector3> positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}};
    MeshUpload upload;
    upload.positions = &positions;
    const std::vector<uint8_t> rgba = drawTriangleOnBlack(prog, upload);
    // White times (0.5, 1, 1, 1) gives (128, 255, 255, 255). Green carries the default normal's y,
    // so a normal that defaulted to zero would show up as a green of 0.
    EXPECT_TRUE(near(at(rgba, kSize, kSize / 2, kSize / 2), {128, 255, 255, 255}))
        << at(rgba, kSize, kSize / 2, kSize / 2);
    EXPECT_TRUE(near(at(rgba, kSize, 1, 1), kBlack));
    EXPECT_TRUE(near(at(rgba, kSize, kSize - 2, kSize - 2), kBlack));
    device().destroyProgram(prog);
}

// Directions and colours are packed into the vertex buffer where their values allow; the
// shader reads the same values either way, and values a packing cannot hold stay floats.
TEST_F(GlDeviceTest, PackedVertexStreamsReadTheirValues) {
    struct Case {
        const char* name;
        const char* expression;  // of a_Normal, a_Tangent, a_Color
        Vector3 normal;
        Vector4 tangent, colour;
        Rgba expected;
    };
    // The scaling brings each value into the 0..1 range the screen can hold. For the first normal
    // 0.6 becomes 0.8, or 204, and -0.8 becomes 0.1, or 26. In the out-of-range cases 2.0 * 0.25 =
    // 0.5 gives 128, whereas a stream clamped to 1 would give 64; the negative component ends up
    // as 0 on screen.
    const Case cases[] = {
        {"normal",
         "vec4(a_Normal * 0.5 + 0.5, 1.0)",
         {0.6f, -0.8f, 0.0f},
         {1, 0, 0, 1},
         {1, 1, 1, 1},
         {204, 26, 128, 255}},
        {"tangent and its handedness",
         "vec4(a_Tangent.xyz * 0.5 + 0.5, -a_Tangent.w)",
         {0, 1, 0},
         {0.0f, 0.6f, -0.8f, -1.0f},
         {1, 1, 1, 1},
         {128, 204, 26, 255}},
        {"colour in range",
         "a_Color",
         {0, 1, 0},
         {1, 0, 0, 1},
         {0.2f, 0.4f, 0.6f, 1.0f},
         {51, 102, 153, 255}},
        {"colour out of range stays float",
         "a_Color * 0.25",
         {0, 1, 0},
         {1, 0, 0, 1},
         {2.0f, -1.0f, 0.5f, 4.0f},
         {128, 0, 32, 255}},
        {"normal out of range stays float",
         "vec4(a_Normal * 0.25, 1.0)",
         {2.0f, 0.0f, 0.5f},
         {1, 0, 0, 1},
         {1, 1, 1, 1},
         {128, 0, 32, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expression is part of the shader text, so each case needs a program of its own.
        GpuHandle prog = program(std::string("in vec3 a_Position; in vec3 a_Normal; in vec4 "
                                             "a_Tangent; in vec4 a_Color; out vec4 v;\n"
                                             "void main() { v = ") +
                                     c.expression + "; gl_Position = vec4(a_Position, 1.0); }\n",
                                 "in vec4 v; out vec4 o; void main() { o = v; }\n");
        ASSERT_NE(prog, 0u);
        // This triangle reaches past the screen edges and covers all of it. Its three vertices
        // carry equal values, so interpolation cannot alter what the centre pixel reads.
        std::vector<Vector3> positions = {{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}};
        std::vector<Vector3> normals(3, c.normal);
        std::vector<Vector4> tangents(3, c.tangent);
        std::vector<Vector4> colours(3, c.colour);
        MeshUpload upload;
        upload.positions = &positions;
        upload.normals = &normals;
        upload.tangents = &tangents;
        upload.colors = &colours;
        const std::vector<uint8_t> rgba = drawTriangleOnBlack(prog, upload);
        // The tolerance of 2 leaves room for rounding in a packed stream and again in the 8-bit
        // screen.
        EXPECT_TRUE(near(at(rgba, kSize, kSize / 2, kSize / 2), c.expected, 2))
            << at(rgba, kSize, kSize / 2, kSize / 2);
        device().destroyProgram(prog);
    }
}

TEST_F(GlDeviceTest, IndexFormatsAndRangesDrawTheIndexedTriangles) {
    // Vertices sit past 65535 so 32-bit indices that were cut to 16 bits would miss them.
    constexpr uint32_t kBase = 70000;
    // Index 70000 cut to 16 bits would be 4464, which is one of the filler vertices. Those all
    // share one point, so the triangles would have no area and nothing would be drawn.
    std::vector<Vector3> positions(kBase + 4, Vector3{0.0f});
    positions[kBase + 0] = {-1, -1, 0};
    positions[kBase + 1] = {1, -1, 0};
    positions[kBase + 2] = {1, 1, 0};
    positions[kBase + 3] = {-1, 1, 0};
    std::vector<uint32_t> wide = {kBase, kBase + 1, kBase + 2, kBase, kBase + 2, kBase + 3};
    // Copies just the four corners, so the 16-bit indices 0 to 3 describe the same square as the
    // 32-bit ones.
    std::vector<Vector3> small(positions.begin() + kBase, positions.end());
    std::vector<uint16_t> narrow = {0, 1, 2, 0, 2, 3};

    struct Case {
        const char* name;
        IndexFormat format;
        // Both count indices, not triangles or bytes: 3 and 3 select the second triangle. Starting
        // at 3 with a count of 100, only three of the six indices remain, so that same triangle is
        // expected.
        size_t first, count;
        // The square is split along the diagonal from bottom left to top right. The first triangle
        // fills the half below it and the second the half above.
        bool lowerRight, upperLeft;
    } cases[] = {
        {"16-bit whole", IndexFormat::UInt16, 0, 6, true, true},
        {"16-bit second triangle", IndexFormat::UInt16, 3, 3, false, true},
        {"32-bit whole", IndexFormat::UInt32, 0, 6, true, true},
        {"32-bit first triangle", IndexFormat::UInt32, 0, 3, true, false},
        {"range past the end is clamped", IndexFormat::UInt32, 3, 100, false, true},
    };
    GpuHandle prog = tintProgram();
    for (const Case& c : cases) {
        MeshUpload upload;
        bool is32 = c.format == IndexFormat::UInt32;
        upload.positions = is32 ? &positions : &small;
        // The cast gives both branches a common pointer type; without it the two element types
        // would not fit one conditional expression.
        upload.indices = is32 ? static_cast<const void*>(wide.data()) : narrow.data();
        upload.indexCount = 6;
        upload.indexFormat = c.format;
        GpuHandle mesh = device().createMesh(upload);
        device().clear(true, true, {0, 0, 0, 1});
        drawTint(prog, mesh, {1, 0, 0, 1}, {}, c.first, c.count);
        std::vector<uint8_t> rgba = screen();
        // The two samples lie on either side of the diagonal and away from it. Comparing with the
        // expected flag also catches a triangle that was drawn but should not have been.
        EXPECT_EQ(near(at(rgba, kSize, kSize - 4, kSize - 12), kRed), c.lowerRight) << c.name;
        EXPECT_EQ(near(at(rgba, kSize, 4, 12), kRed), c.upperLeft) << c.name;
        device().destroyMesh(mesh);
    }
}

TEST_F(GlDeviceTest, WindingInversionFlipsWhichFacesAreCulled) {
    struct Case {
        CullMode cull;
        bool invert;
        // Inverting the winding makes this quad count as a back face, so Back hides it and Front
        // shows it. With culling off, inversion makes no difference.
        bool visible;  // of a counter-clockwise quad
    } cases[] = {
        {CullMode::Back, false, true},   {CullMode::Back, true, false},
        {CullMode::Front, false, false}, {CullMode::Front, true, true},
        {CullMode::Off, false, true},    {CullMode::Off, true, true},
    };
    GpuHandle prog = tintProgram();
    // One mesh serves all the cases, so only the render state can change the outcome.
    GpuHandle mesh = quad(-1, -1, 1, 1);
    for (const Case& c : cases) {
        device().clear(true, true, {0, 0, 0, 1});
        RenderState state;
        state.cull = c.cull;
        state.invertWinding = c.invert;
        drawTint(prog, mesh, {1, 0, 0, 1}, state);
        std::vector<uint8_t> rgba = screen();
        EXPECT_EQ(near(at(rgba, kSize, kSize / 2, kSize / 2), kRed), c.visible)
            << "cull " << static_cast<int>(c.cull) << " invert " << c.invert;
    }
}

TEST_F(GlDeviceTest, RenderStateBlendsTestsDepthAndMasksColour) {
    GpuHandle prog = tintProgram();
    // With GL's clip space the smaller z is nearer, so -0.5 lies in front of 0.5.
    GpuHandle nearQuad = quad(-1, -1, 1, 1, -0.5f);
    GpuHandle farQuad = quad(-1, -1, 1, 1, 0.5f);
    struct Case {
        const char* name;
        GpuHandle first, second;
        RenderState secondState;
        Rgba expected;  // first blue (opaque), then red at half alpha with secondState
    };
    RenderState alpha;
    // Half red over blue gives (128, 0, 128). The expected alpha of 255 fits 0.5 + 1 * (1 - 0.5) =
    // 1; weighting the source alpha by itself as well would give 0.75, or 191.
    alpha.blend = BlendMode::Alpha;
    RenderState additive;
    // Red is scaled by its alpha and added, so it gives 128 while the blue beneath keeps its full
    // 255.
    additive.blend = BlendMode::Additive;
    RenderState less;
    // The near quad has already written its depth, so the far one fails the test and blue stays.
    // Always skips that comparison and lets the far quad land on top.
    less.depthTest = CompareFunction::Less;
    RenderState always;
    always.depthTest = CompareFunction::Always;
    RenderState noColour;
    noColour.colorWrite = false;
    RenderState noDepthWrite;  // the far draw passes since the near one left no depth
    noDepthWrite.depthWrite = false;
    const Case cases[] = {
        {"alpha blend", farQuad, nearQuad, alpha, {128, 0, 128, 255}},
        {"additive", farQuad, nearQuad, additive, {128, 0, 255, 255}},
        {"opaque", farQuad, nearQuad, {}, {255, 0, 0, 128}},
        {"depth less hides the far", nearQuad, farQuad, less, kBlue},
        {"depth always draws the far", nearQuad, farQuad, always, {255, 0, 0, 128}},
        {"colour mask off", farQuad, nearQuad, noColour, kBlue},
    };
    for (const Case& c : cases) {
        // Depth has to be cleared along with colour, or the near quad of one case could hide the
        // far quad of the next.
        device().clear(true, true, {0, 0, 0, 1});
        // The first draw uses the default state and so lays down both colour and depth for the
        // second draw to meet.
        drawTint(prog, c.first, {0, 0, 1, 1});
        drawTint(prog, c.second, {1, 0, 0, 0.5f}, c.secondState);
        std::vector<uint8_t> rgba = screen();
        Rgba p = at(rgba, kSize, kSize / 2, kSize / 2);
        EXPECT_TRUE(near(p, c.expected)) << c.name << ": " << p;
    }
    // Depth writes off leave the far quad free to land on top.
    device().clear(true, true, {0, 0, 0, 1});
    drawTint(prog, nearQuad, {0, 0, 1, 1}, noDepthWrite);
    // The far quad is drawn with the default state. Had the near quad left its depth behind, this
    // draw would be hidden and the centre would still be blue.
    drawTint(prog, farQuad, {1, 0, 0, 1});
    EXPECT_TRUE(near(at(screen(), kSize, kSize / 2, kSize / 2), kRed));
}

}  // namespace
}  // namespace engine::test
