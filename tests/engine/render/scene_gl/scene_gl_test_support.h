#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/mesh.h"
#include "engine/render/assets/shader.h"
#include "engine/render/device/render_device.h"
#include "engine/render/device/render_stats.h"
#include "engine/render/pipeline/render_pipeline.h"
#include "engine/render/scene/camera.h"
#include "engine/render/scene/mesh_filter.h"
#include "engine/render/scene/quality_settings.h"
#include "engine/render/scene/render_settings.h"
#include "engine/render/scene/render_types_registry.h"
#include "engine/render/scene/renderer.h"

namespace engine::scene_gl_test {

// Channels run from 0 to 255 but are ints, so subtracting two of them can go negative without
// wrapping.
struct Rgb {
    int r = 0, g = 0, b = 0;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& p) {
    return os << "(" << p.r << "," << p.g << "," << p.b << ")";
}

// Each channel is compared separately and the limit is inclusive: with the default of 4, (251, 4,
// 0) matches (255, 0, 0) and (250, 0, 0) does not.
inline bool near(const Rgb& p, const Rgb& q, int tolerance = 4) {
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance &&
           std::abs(p.b - q.b) <= tolerance;
}

inline Rgb rgb(const Color& c) {
    // Adding 0.5 rounds to the nearest integer, so 0.2 becomes 51. Nothing is clamped, so
    // components must lie in 0 to 1 to give a byte value.
    auto byte = [](float v) { return static_cast<int>(v * 255.0f + 0.5f); };
    return {byte(c.r), byte(c.g), byte(c.b)};
}

// Pixel (x, y) from the top-left of a top-down RGBA8 image `width` wide.
inline Rgb pixelOf(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    // Four bytes per pixel, row after row: in an image 160 wide, (2, 1) starts at byte (160 + 2) *
    // 4 = 648.
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    // A column past the width needs its own test, because its index would still fall inside the
    // buffer, on the next row. The height is not passed in, so rows past the bottom are caught by
    // the buffer size.
    if (x < 0 || y < 0 || x >= width || i + 3 >= rgba.size()) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") outside the image";
        return {};
    }
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

// The GL device every test draws with, made once for the program (null with `error` set when no
// headless context can be had). One device throughout: textures the engine caches for the
// process, such as the default white one, hold handles valid only on the device that made them.
RenderDevice* sharedGlDevice(std::string* error);

// A fresh engine with the render system drawing through the shared GL device on a small
// screen, with default render and quality settings and the repo's shaders.
class SceneGlTest : public ::testing::Test {
public:
    // The device, Screen and readScreen() all use this size, and pixel() computes its offsets from
    // it, so they have to agree.
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;
    static constexpr Color kBackground{0.1f, 0.2f, 0.6f, 1.0f};

protected:
    void SetUp() override {
        std::string error;
        device_ = sharedGlDevice(&error);
        if (device_ == nullptr) {
            GTEST_SKIP() << "no headless OpenGL ES 3.0 context: " << error;
        }
        // First, so everything set below lands in its fresh context and ends with it.
        engine_ = std::make_unique<Engine>();
        Log::setStderrEnabled(false);
        Log::clearCapture();
        Screen::setSize(kWidth, kHeight);
        Assets::setRoot(SLOPESTER_ASSET_DIR);
        registerRenderTypes();
        RenderDevice::setCurrent(device_);
        system_ = std::make_unique<RenderSystem>();
        engine_->addSystem(system_.get());
    }

    void TearDown() override {
        if (!engine_) {
            return;
        }
        engine_->removeSystem(system_.get());
        // The log ends with the engine: read it first.
        for (const LogEntry& e : Log::entries()) {
            EXPECT_NE(e.level, LogLevel::Error) << e.text;
        }
        engine_.reset();
        system_.reset();
        boxMesh_.reset();
        RenderDevice::setCurrent(nullptr);
    }

    // A fixed step of a sixtieth of a second keeps results independent of how fast the test runs.
    void frame() { engine_->frame(1.0 / 60.0); }

    RenderDevice& device() { return *device_; }

    // The screen after the last frame, top-down.
    std::vector<uint8_t> screen() {
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(device().readScreen(kWidth, kHeight, rgba));
        return rgba;
    }
    Rgb pixel(const std::vector<uint8_t>& rgba, int x, int y) const {
        return pixelOf(rgba, kWidth, x, y);
    }
    // The pixel a world point projects to through `camera`.
    Rgb pixelAt(const std::vector<uint8_t>& rgba, const Camera& camera,
                const Vector3& world) const {
        // Fractions are cut off and y is flipped: a screen y of 90.4 becomes row 119 - 90 = 29.
        const Vector3 s = camera.worldToScreenPoint(world);
        return pixel(rgba, static_cast<int>(s.x), kHeight - 1 - static_cast<int>(s.y));
    }

    std::shared_ptr<Shader> shader(const char* name) {
        auto s = Shader::find(name);
        EXPECT_NE(s, nullptr) << name;
        return s;
    }
    // Each call makes a new material, so recolouring one object leaves the others alone.
    std::shared_ptr<Material> material(const std::shared_ptr<Shader>& s, const Color& c) {
        auto m = std::make_shared<Material>(s);
        m->setColor("_Color", c);
        return m;
    }
    std::shared_ptr<Material> unlit(const Color& c) { return material(shader("Unlit/Color"), c); }

    // A camera clearing to kBackground, tagged MainCamera unless told otherwise.
    Camera* camera(const Vector3& position, const Vector3& euler = {0, 0, 0}, bool main = true) {
        GameObject* go = GameObject::create(main ? "Main Camera" : "Camera");
        go->transform().setPosition(position);
        go->transform().setEulerAngles(euler);
        if (main) {
            go->setTag("MainCamera");
        }
        Camera* c = go->addComponent<Camera>();
        c->clearFlags = CameraClearFlags::SolidColor;
        c->backgroundColor = kBackground;
        return c;
    }

    MeshRenderer* object(const std::string& name, std::shared_ptr<Mesh> mesh,
                         const Vector3& position, std::shared_ptr<Material> m) {
        GameObject* go = GameObject::create(name);
        go->transform().setPosition(position);
        go->addComponent<MeshFilter>()->mesh = std::move(mesh);
        MeshRenderer* r = go->addComponent<MeshRenderer>();
        // The material is shared with the caller, who can keep the pointer and change it between
        // frames.
        r->sharedMaterials = {std::move(m)};
        return r;
    }
    MeshRenderer* box(const std::string& name, const Vector3& position,
                      std::shared_ptr<Material> m) {
        // Built on first use and then shared by all boxes of the same test.
        if (!boxMesh_) {
            boxMesh_ = meshes::box();
        }
        return object(name, boxMesh_, position, std::move(m));
    }

    // Not owned: the device belongs to the test environment and outlives every fixture.
    RenderDevice* device_ = nullptr;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<RenderSystem> system_;
    std::shared_ptr<Mesh> boxMesh_;
};

inline constexpr Color kRed{1, 0, 0, 1};
inline constexpr Color kGreen{0, 1, 0, 1};
inline constexpr Color kBlue{0, 0, 1, 1};
inline constexpr Color kWhite{1, 1, 1, 1};
inline constexpr Color kBlack{0, 0, 0, 1};
inline constexpr Color kYellow{1, 1, 0, 1};

}  // namespace engine::scene_gl_test
