/*
 * Gives the GL tests a headless context, a GL device and short helpers for one round of drawing:
 * make a mesh and a program, draw, read the screen back and look at a pixel. SetUp makes the
 * context before the device and TearDown undoes them in reverse. If no context can be made the
 * test is skipped and the device stays null, so a derived fixture that uses the device in its own
 * SetUp has to check IsSkipped() first.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/egl/headless_context.h"
#include "engine/core/engine.h"
#include "engine/render/device/render_device.h"
#include "engine/render/gl/gl_device.h"

namespace engine::test {

// Channels are ints, not bytes, so the differences taken in near() can go below zero without
// wrapping.
struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

// Each channel is compared by itself and the tolerance is inclusive: with 3, 252 matches 255 but
// 251 does not.
inline bool near(const Rgba& p, const Rgba& q, int tolerance = 3) {
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance &&
           std::abs(p.b - q.b) <= tolerance && std::abs(p.a - q.a) <= tolerance;
}

// Lets a failed check print the colour it found.
inline std::ostream& operator<<(std::ostream& os, const Rgba& p) {
    return os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

// A headless EGL context and a GL device with a 64×64 offscreen screen, per test.
class GlDeviceTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        std::string error;
        context_ = HeadlessContext::create(&error);
        if (!context_) {
            GTEST_SKIP() << "no headless OpenGL ES 3.0 context: " << error;
        }
        device_ = makeGlDevice(kSize, kSize, true);
    }
    void TearDown() override {
        // The device goes first, as its GL objects can only be deleted while the context still
        // exists.
        device_.reset();
        context_.reset();
    }

    RenderDevice& device() { return *device_; }

    // Two triangles (counter-clockwise) covering an NDC rectangle at depth z, uv 0..1.
    GpuHandle quad(float x0, float y0, float x1, float y1, float z = 0.0f,
                   IndexFormat format = IndexFormat::UInt16) {
        // Corners run counter-clockwise from (x0, y0), and the triangles 0 1 2 and 0 2 3 share the
        // diagonal between corners 0 and 2. The upload points at these members, which the next
        // call to quad() overwrites.
        positions_ = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
        uv_ = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        std::vector<uint16_t> indices16 = {0, 1, 2, 0, 2, 3};
        std::vector<uint32_t> indices32(indices16.begin(), indices16.end());
        MeshUpload upload;
        upload.positions = &positions_;
        upload.uv = &uv_;
        upload.indexCount = 6;
        upload.indexFormat = format;
        // Index data has to match the format in width, so the 32-bit case uses a widened copy. The
        // cast gives both branches a common pointer type.
        upload.indices = format == IndexFormat::UInt16 ? static_cast<const void*>(indices16.data())
                                                       : indices32.data();
        return device().createMesh(upload);
    }

    // A program from bodies of GLSL ES 3.00 (the version line is added here).
    GpuHandle program(const std::string& vertex, const std::string& fragment,
                      std::string* error = nullptr) {
        ProgramSource source;
        source.label = "test.shader pass Main";
        // GLSL ES wants the version line before anything else, so the body handed in must not
        // bring its own.
        source.vertex = "#version 300 es\nprecision highp float;\n" + vertex;
        source.fragment = "#version 300 es\nprecision highp float;\n" + fragment;
        std::string ignored;
        // A failed build returns 0 and is not reported here; pass an error string and check the
        // handle to see why.
        return device().createProgram(source, error ? error : &ignored);
    }

    // Positions through, fragment colour from vec4 u_Tint.
    GpuHandle tintProgram() {
        return program(
            "in vec3 a_Position;\nvoid main() { gl_Position = vec4(a_Position, 1.0); }\n",
            "uniform vec4 u_Tint;\nout vec4 o;\nvoid main() { o = u_Tint; }\n");
    }

    // `first` and `count` are in indices: 3 and 3 draw only the second triangle of a quad(). The
    // uniform points at locals, which live until the draw call has returned.
    void drawTint(GpuHandle prog, GpuHandle mesh, const Color& c, RenderState state = {},
                  size_t first = 0, size_t count = 6) {
        const float tint[4] = {c.r, c.g, c.b, c.a};
        UniformValue u;
        u.name = "u_Tint";
        u.kind = UniformValue::Kind::Vec4;
        u.data = tint;
        DrawCall call;
        call.program = prog;
        call.mesh = mesh;
        call.firstIndex = first;
        call.indexCount = count;
        call.state = state;
        call.uniforms = &u;
        call.uniformCount = 1;
        device().draw(call);
    }

    // One triangle of `upload` (indices 0, 1, 2 are added) drawn with `prog` over black.
    std::vector<uint8_t> drawTriangleOnBlack(GpuHandle prog, MeshUpload upload) {
        // These are 16-bit, so `upload` has to carry the UInt16 format. It was taken by value, so
        // the caller's copy keeps its own indices.
        static const uint16_t indices[] = {0, 1, 2};
        upload.indices = indices;
        upload.indexCount = 3;
        const GpuHandle mesh = device().createMesh(upload);
        device().clear(true, true, {0, 0, 0, 1});
        DrawCall call;
        call.program = prog;
        call.mesh = mesh;
        call.indexCount = 3;
        device().draw(call);
        std::vector<uint8_t> rgba = screen();
        device().destroyMesh(mesh);
        return rgba;
    }

    std::vector<uint8_t> screen(int w = kSize, int h = kSize) {
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(device().readScreen(w, h, rgba));
        return rgba;
    }

    // Pixel (x, y) counted from the top-left of a top-down RGBA8 image `width` wide.
    static Rgba at(const std::vector<uint8_t>& rgba, int width, int x, int y) {
        // Four bytes per pixel, row by row: (32, 32) in an image 64 wide starts at (32 * 64 + 32)
        // * 4 = 8320.
        size_t i =
            (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }

    // First, so the GL objects go before the engine state they report to.
    Engine engine_;
    // Declared before the device, so even without TearDown the device would be destroyed first.
    std::unique_ptr<HeadlessContext> context_;
    std::unique_ptr<RenderDevice> device_;
    std::vector<Vector3> positions_;
    std::vector<Vector2> uv_;
};

}  // namespace engine::test
