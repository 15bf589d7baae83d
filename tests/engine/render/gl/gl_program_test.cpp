/*
 * Draws a full-screen quad through the GL device, reads the centre pixel back and compares it with
 * a colour worked out from the uniforms that were set, so a value that reaches the shader wrongly
 * shows up as a wrong channel. The draws do not clear in between, because the quad covers the
 * screen each time. The last two tests draw nothing: they check that compile and link messages,
 * whose line numbers refer to the assembled source, come back as a shader file and line.
 */
#include "engine/render/assets/property_id.h"
#include "engine/render/gl/gl_compile_log.h"
#include "tests/engine/render/gl/gl_test_support.h"

namespace engine::test {
namespace {

// Has no version line, since program() and the compile error test both put one in front. Positions
// pass through as clip coordinates, so quad(-1, -1, 1, 1) covers the whole screen.
const char* kPassThrough =
    "in vec3 a_Position; void main() { gl_Position = vec4(a_Position, 1.0); }\n";

// 200 matrices of 64 bytes are 12800 bytes, which fits the 16384 bytes that GLES 3.0 guarantees
// for one uniform block.
TEST_F(GlDeviceTest, MatrixArrayOf200ArrivesIntactThroughTheUniformBlock) {
    // Block named after the property, as materials set it; and a block holding a member of
    // that name, as hand-written shaders may declare it.
    const char* blocks[] = {
        "layout(std140) uniform _meshMatrices { mat4 m[200]; };\n#define MATS m\n",
        "layout(std140) uniform MeshBlock { mat4 _meshMatrices[200]; };\n"
        "#define MATS _meshMatrices\n",
    };
    std::vector<Matrix4x4> matrices(200);
    // Each matrix carries its own index as a colour, so the pixel tells which element the shader
    // read. For k = 57 the last column is 57, 198 and 143 (399 % 256) over 255, and element [1][2]
    // is 57 over 255. Indices stay below 256, so one 8-bit channel can hold them.
    for (int k = 0; k < 200; ++k) {
        matrices[static_cast<size_t>(k)] = Matrix4x4(1.0f);
        matrices[static_cast<size_t>(k)][3] =
            Vector4(k / 255.0f, (255 - k) / 255.0f, (k * 7 % 256) / 255.0f, 1.0f);
        matrices[static_cast<size_t>(k)][1][2] = k / 255.0f;  // an inner element too
    }
    GpuHandle mesh = quad(-1, -1, 1, 1);
    // Both blocks define MATS, so the same fragment body reads the array whichever way it is
    // declared.
    for (const char* block : blocks) {
        std::string fragment = std::string(block) +
                               "uniform int u_Index; out vec4 o;\n"
                               "void main() { mat4 m4 = MATS[u_Index];\n"
                               "  o = vec4(m4[3].xyz, m4[1][2]); }\n";
        std::string error;
        GpuHandle prog = program(kPassThrough, fragment, &error);
        ASSERT_NE(prog, 0u) << error;
        // Takes both ends of the array and some between, so a wrong stride or an upload cut short
        // shows at the higher indices.
        for (int k : {0, 1, 57, 128, 199}) {
            UniformValue u[2];
            u[0].name = "_meshMatrices";
            u[0].kind = UniformValue::Kind::Mat4Array;
            // The data is a plain pointer to floats, while count is in matrices: 200, not 3200.
            u[0].data = &matrices[0][0][0];
            u[0].count = 200;
            u[1].name = "u_Index";
            u[1].kind = UniformValue::Kind::Int;
            u[1].intValue = k;
            DrawCall call;
            call.program = prog;
            call.mesh = mesh;
            call.indexCount = 6;
            call.uniforms = u;
            call.uniformCount = 2;
            device().draw(call);
            Rgba p = at(screen(), kSize, kSize / 2, kSize / 2);
            // Alpha is compared as well, as it carries the inner element [1][2]. The tolerance of
            // 1 leaves room for rounding to 8 bits.
            EXPECT_TRUE(near(p, {k, 255 - k, k * 7 % 256, k}, 1)) << "k " << k << " " << p;
        }
    }
}

// Expected pixel: u_F 0.25 gives 64, u_I 2 / 4 gives 128, blue is 0.5 from the mat3 plus 0.25 from
// the array, so 191, and u_V3.z 0.75 gives 191.
TEST_F(GlDeviceTest, UniformKindsFeedTheTypesTheShaderDeclares) {
    // An int uniform set from a float, a mat3 from a mat4, a vec3 from a vec4, a vec4 array.
    std::string fragment =
        "uniform float u_F; uniform int u_I; uniform mat3 u_NormalMatrix; uniform vec3 u_V3;\n"
        "uniform vec4 u_Arr[4]; uniform int u_Count; out vec4 o;\n"
        "void main() { o = vec4(u_F, float(u_I) / 4.0, u_NormalMatrix[2][1], u_V3.z);\n"
        "  o.b += u_Arr[3].x + float(u_Count) * 0.0; }\n";
    std::string error;
    GpuHandle prog = program(kPassThrough, fragment, &error);
    ASSERT_NE(prog, 0u) << error;
    const float f = 0.25f;
    const float i = 2.0f;
    Matrix4x4 m(1.0f);
    // Column 2, row 1 is float 7 of a mat3 but float 9 of a mat4. Copying the first nine floats
    // straight across would put m[1][3], which is 0, in its place, and blue would come out as 64
    // instead of 191.
    m[2][1] = 0.5f;
    m[3][1] = 0.9f;  // not part of the 3×3
    const float v4[4] = {0, 0, 0.75f, 0};
    // Float 12 is the x of the fourth vec4, so the shader sees 0.25 only if the whole array
    // arrives.
    const float arr[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.25f, 0, 0, 0};
    UniformValue u[6];
    u[0] = {"u_F", UniformValue::Kind::Float, &f};
    u[1] = {"u_I", UniformValue::Kind::Float, &i};
    u[2] = {"u_NormalMatrix", UniformValue::Kind::Mat4, &m[0][0]};
    u[3] = {"u_V3", UniformValue::Kind::Vec4, v4};
    u[4] = {"u_Arr", UniformValue::Kind::Vec4Array, arr, 4};
    // The shader multiplies u_Count by 0.0, so this one checks that a float can be set on an int
    // without disturbing the colour.
    u[5] = {"u_Count", UniformValue::Kind::Float, &f};
    DrawCall call;
    call.program = prog;
    call.mesh = quad(-1, -1, 1, 1);
    call.indexCount = 6;
    call.uniforms = u;
    call.uniformCount = 6;
    device().draw(call);
    Rgba p = at(screen(), kSize, kSize / 2, kSize / 2);
    EXPECT_TRUE(near(p, {64, 128, 191, 191}, 2)) << p;
}

// An interned id is remembered per program: one that lacks the uniform must not borrow the
// location another program gave it.
TEST_F(GlDeviceTest, InternedUniformIdsResolvePerProgram) {
    const UniformName colour = UniformName::interned("u_Tint");
    GpuHandle mesh = quad(-1, -1, 1, 1);
    std::string error;
    GpuHandle tinted = program(
        kPassThrough, "uniform vec4 u_Tint; out vec4 o; void main() { o = u_Tint; }\n", &error);
    ASSERT_NE(tinted, 0u) << error;
    GpuHandle other = program(
        kPassThrough, "uniform vec4 u_Other; out vec4 o; void main() { o = u_Other; }\n", &error);
    ASSERT_NE(other, 0u) << error;
    struct Case {
        GpuHandle program;
        const char* name;
        int id;
        Vector4 value;
        Rgba expected;
    };
    // The order of the rows matters. A GL program keeps its uniform values between draws, so the
    // third row shows the green of the second again; a borrowed location would have turned it
    // blue. The last row then shows that the miss on the other program did not spoil the location
    // remembered for the first.
    const Case cases[] = {
        {tinted, colour.text, colour.id, {1, 0, 0, 1}, {255, 0, 0, 255}},
        {other, "u_Other", -1, {0, 1, 0, 1}, {0, 255, 0, 255}},
        // u_Tint's id on a program without it changes nothing there.
        {other, colour.text, colour.id, {0, 0, 1, 1}, {0, 255, 0, 255}},
        {tinted, colour.text, colour.id, {0, 0, 1, 1}, {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        UniformValue u;
        u.name = c.name;
        u.id = c.id;
        u.kind = UniformValue::Kind::Vec4;
        u.data = &c.value[0];
        DrawCall call;
        call.program = c.program;
        call.mesh = mesh;
        call.indexCount = 6;
        call.uniforms = &u;
        call.uniformCount = 1;
        device().draw(call);
        EXPECT_TRUE(near(at(screen(), kSize, kSize / 2, kSize / 2), c.expected)) << c.name;
    }
}

TEST_F(GlDeviceTest, CompileErrorsNameTheOriginalFileAndLine) {
    struct Case {
        const char* name;
        std::string vertex, fragment;
        std::string expectedStart;
    } cases[] = {
        {"fragment error after a marker", std::string(kPassThrough),
         "#line 20 0\nout vec4 o;\nvoid main() {\n  o = undefinedThing;\n}\n",
         "standard.shader:22: "},
        {"vertex error in an include",
         "#line 1 1 // include/lighting.glsl\nvec3 light() {\n  vec3 y = vec3(1.0);\n  return y + "
         "nope;\n}\n"
         "#line 40 0\nin vec3 a_Position;\nvoid main() { gl_Position = vec4(light(), 1.0); }\n",
         "out vec4 o; void main() { o = vec4(1.0); }\n", "include/lighting.glsl:3: "},
        {"link error", std::string(kPassThrough),
         "in vec3 v_never; out vec4 o; void main() { o = vec4(v_never, 1.0); }\n",
         "standard.shader: link error"},
    };
    for (const Case& c : cases) {
        ProgramSource source;
        // Source number 0 stands for the file at the start of this label; the pass and keywords
        // after it must still appear somewhere in the message.
        source.label = "standard.shader pass ForwardBase [FOG_ON]";
        source.vertex = "#version 300 es\nprecision highp float;\n" + c.vertex;
        source.fragment = "#version 300 es\nprecision highp float;\n" + c.fragment;
        std::string error;
        EXPECT_EQ(device().createProgram(source, &error), 0u) << c.name;
        // rfind with position 0 matches only at the start of the text, so this is a "starts with"
        // check.
        EXPECT_EQ(error.rfind(c.expectedStart, 0), 0u) << c.name << ":\n" << error;
        EXPECT_NE(error.find("ForwardBase [FOG_ON]"), std::string::npos) << error;
    }
}

TEST(CompileLogTest, MapsEachDriverStyleToFileAndLine) {
    // Source 0 is the labelled file and source 2 is named by its marker's comment. Source 3 has no
    // marker, so its messages keep the number, as in water.shader#3. Columns such as "(5)" are
    // dropped, a leading ERROR is dropped too, and a WARNING stays as a lower-case word after the
    // position.
    const std::string source = "#version 300 es\n#line 5 0\nfoo\n#line 1 2 // include/fog.glsl\n";
    struct Case {
        const char* log;
        const char* expected;
    } cases[] = {
        {"0:12(5): error: `foo' undeclared\n", "water.shader:12: error: `foo' undeclared"},
        {"ERROR: 0:7: 'x' : undeclared identifier", "water.shader:7: 'x' : undeclared identifier"},
        {"WARNING: 2:3: unused", "include/fog.glsl:3: warning: unused"},
        {"3:9(1): error: bad", "water.shader#3:9: error: bad"},
        {"error: no position", "water.shader: error: no position"},
        {"0:1(1): error: a\n0:2(1): error: b\n",
         "water.shader:1: error: a\nwater.shader:2: error: b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mapCompileLog(c.log, source, "water.shader pass Main"), c.expected) << c.log;
    }
    // With no label to take a file name from, a fixed word stands in, so messages still start with
    // something.
    EXPECT_EQ(labelFile(""), "shader");
}

}  // namespace
}  // namespace engine::test
