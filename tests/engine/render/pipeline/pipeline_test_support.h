/*
 * Runs the render pipeline against a device that writes down what it is asked to draw, so tests
 * can check the result as data. PipelineTest makes the device current and adds a render system to
 * its own engine; frame() then drives the pipeline, whose calls land in the device. Resource calls
 * pass on to an inner null device, while target and viewport changes are remembered and stamped on
 * the draws that follow. Tests find draws by the "_Color" of their material and tell shadow draws
 * from colour draws by the label of their program.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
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
#include "engine/render/assets/texture.h"
#include "engine/render/device/render_device.h"
#include "engine/render/device/render_stats.h"
#include "engine/render/pipeline/render_pipeline.h"
#include "engine/render/scene/camera.h"
#include "engine/render/scene/mesh_filter.h"
#include "engine/render/scene/quality_settings.h"
#include "engine/render/scene/render_settings.h"
#include "engine/render/scene/render_types_registry.h"
#include "engine/render/scene/renderer.h"

namespace engine::pipeline_test {

// One uniform as the device received it.
struct RecordedUniform {
    UniformValue::Kind kind = UniformValue::Kind::Float;
    // The values laid end to end, so a Vec4Array of 4 holds 16 floats. Empty when the call carried
    // no data.
    std::vector<float> floats;
    int intValue = 0;
    GpuHandle texture = 0;
};

// A full copy of a draw call, readable after the call has returned. The lookups give a default for
// a name that was not sent: no floats, the identity matrix, a zero vector or handle 0. Use has()
// where absence must be told apart from such a value.
struct RecordedDraw {
    GpuHandle program = 0;
    GpuHandle mesh = 0;
    // 0 is the screen.
    GpuHandle target = 0;
    int cubeFace = 0;
    IntRect viewport;
    size_t firstIndex = 0;
    size_t indexCount = 0;
    RenderState state;
    std::map<std::string, RecordedUniform> uniforms;

    bool has(const std::string& name) const { return uniforms.contains(name); }
    const std::vector<float>& floats(const std::string& name) const {
        // Static, so that a reference can be returned for a missing name as well. For a name that
        // is found, the reference lives as long as this draw.
        static const std::vector<float> none;
        auto it = uniforms.find(name);
        return it != uniforms.end() ? it->second.floats : none;
    }
    Matrix4x4 mat4(const std::string& name) const {
        Matrix4x4 m(1.0f);
        const auto& f = floats(name);
        for (size_t i = 0; i < 16 && i < f.size(); ++i) {
            // Matrices are indexed by column first, so f[13] becomes m[3][1], the y of the
            // translation. Elements that were not sent keep their identity values, and an array
            // yields its first matrix.
            m[static_cast<int>(i / 4)][static_cast<int>(i % 4)] = f[i];
        }
        return m;
    }
    Vector4 vec4(const std::string& name) const {
        const auto& f = floats(name);
        // Fewer than four floats give zero, so a Float uniform has to be read with floats(). An
        // array yields its first vector.
        return f.size() >= 4 ? Vector4(f[0], f[1], f[2], f[3]) : Vector4(0.0f);
    }
    GpuHandle texture(const std::string& name) const {
        auto it = uniforms.find(name);
        return it != uniforms.end() ? it->second.texture : 0;
    }
};

// The flags `color` and `depth` say which buffers the clear was for; `colour` is the value passed
// along, kept even when the colour flag is false.
struct RecordedClear {
    GpuHandle target = 0;
    bool color = false;
    bool depth = false;
    Color colour;
};

// The null device with a log of what the pipeline asked of it.
class RecordingDevice final : public RenderDevice {
public:
    RecordingDevice() : inner_(makeNullDevice()) {}

    std::vector<RecordedDraw> draws;
    std::vector<RecordedClear> clears;
    std::vector<std::string> programLabels;  // by handle order of creation
    // Filled as programs are created, and kept by reset().
    std::map<GpuHandle, std::string> programNames;
    int presents = 0;

    // Clears what was logged since the last reset but keeps program names and target descriptions:
    // their handles stay in use in later frames, and without the names shadow draws would pass for
    // colour draws. Pointers into draws are invalid afterwards.
    void reset() {
        draws.clear();
        clears.clear();
        presents = 0;
    }

    GraphicsDeviceType type() const override { return inner_->type(); }
    // Set apart from the inner device's name, while type() is forwarded; a test of SystemInfo
    // checks for both values.
    std::string name() const override { return "Recording"; }
    std::string deviceName() const override { return "Recording test device"; }
    int maxUniformBlockMatrices() const override { return inner_->maxUniformBlockMatrices(); }
    DeviceLimits limits() const override { return inner_->limits(); }
    GpuHandle createMesh(const MeshUpload& m) override { return inner_->createMesh(m); }
    void destroyMesh(GpuHandle h) override { inner_->destroyMesh(h); }
    GpuHandle createTexture(const TextureDesc& d, const void* p) override {
        return inner_->createTexture(d, p);
    }
    void updateTexture(GpuHandle h, const TextureDesc& d, const void* p) override {
        inner_->updateTexture(h, d, p);
    }
    void destroyTexture(GpuHandle h) override { inner_->destroyTexture(h); }
    GpuHandle createRenderTarget(const RenderTargetDesc& d) override {
        const GpuHandle h = inner_->createRenderTarget(d);
        // Kept so that tests can ask for the format or cube flag of a target by its handle. The
        // entry stays when the target is destroyed.
        targetDescs[h] = d;
        return h;
    }
    void destroyRenderTarget(GpuHandle h) override { inner_->destroyRenderTarget(h); }
    GpuHandle createProgram(const ProgramSource& s, std::string* e) override {
        const GpuHandle h = inner_->createProgram(s, e);
        // The label is what isShadowDraw() searches, so a program has to be created through this
        // device to be recognised.
        programNames[h] = s.label;
        return h;
    }
    void destroyProgram(GpuHandle h) override { inner_->destroyProgram(h); }
    // Remembered here and not forwarded; clear() and draw() read it back.
    void setRenderTarget(GpuHandle t, int face) override {
        target_ = t;
        face_ = face;
    }
    void setViewport(const IntRect& r) override { viewport_ = r; }
    void clear(bool color, bool depth, const Color& c) override {
        clears.push_back({target_, color, depth, c});
    }
    // Records the call without passing it on. Names and values are copied, so the caller's arrays
    // need to live just for the duration of the call.
    void draw(const DrawCall& call) override {
        RecordedDraw d;
        d.program = call.program;
        d.mesh = call.mesh;
        d.target = target_;
        d.cubeFace = face_;
        d.viewport = viewport_;
        d.firstIndex = call.firstIndex;
        d.indexCount = call.indexCount;
        d.state = call.state;
        for (size_t i = 0; i < call.uniformCount; ++i) {
            const UniformValue& u = call.uniforms[i];
            RecordedUniform r;
            r.kind = u.kind;
            r.intValue = u.intValue;
            r.texture = u.texture;
            // The number of floats behind u.data, worked out from the kind: a Mat4Array with a
            // count of 3 gives 48.
            size_t n = 0;
            switch (u.kind) {
                case UniformValue::Kind::Float:
                    n = 1;
                    break;
                case UniformValue::Kind::Vec4:
                    n = 4;
                    break;
                case UniformValue::Kind::Mat3:
                    n = 9;
                    break;
                case UniformValue::Kind::Mat4:
                    n = 16;
                    break;
                case UniformValue::Kind::Mat4Array:
                    n = 16 * static_cast<size_t>(u.count);
                    break;
                case UniformValue::Kind::Vec4Array:
                    n = 4 * static_cast<size_t>(u.count);
                    break;
                // The remaining kinds leave n at 0, so nothing is read through their data pointer;
                // their value is in intValue or texture.
                default:
                    break;
            }
            if (u.data != nullptr) {
                r.floats.assign(u.data, u.data + n);
            }
            // Keyed by name, so if a call lists a name twice the later entry wins.
            d.uniforms[u.name] = std::move(r);
        }
        draws.push_back(std::move(d));
    }
    bool readScreen(int w, int h, std::vector<uint8_t>& rgba) override {
        return inner_->readScreen(w, h, rgba);
    }
    bool readRenderTarget(GpuHandle t, std::vector<uint8_t>& rgba) override {
        return inner_->readRenderTarget(t, rgba);
    }
    void resizeScreen(int w, int h) override { inner_->resizeScreen(w, h); }
    void present() override { ++presents; }

    std::map<GpuHandle, RenderTargetDesc> targetDescs;

private:
    std::unique_ptr<RenderDevice> inner_;
    // The target, face and viewport last set. They hold across draws and frames until set again,
    // and reset() leaves them alone.
    GpuHandle target_ = 0;
    int face_ = 0;
    IntRect viewport_;
};

// A shader with a colour pass and, unless told otherwise, a ShadowCaster pass.
inline std::shared_ptr<Shader> makeShader(const std::string& name, const std::string& tags,
                                          bool shadowCaster = true,
                                          const std::string& extraPass = "") {
    // The passes have empty bodies, since tests look at passes, state and uniforms, not pixels.
    // The _Color property is what isColour() later matches on.
    std::string text = "@shader " + name + "\n@tags " + tags +
                       "\n@property _Color color 1 1 1 1\n@property _MainTex texture white\n"
                       "@pass ForwardBase\n@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n";
    if (!extraPass.empty()) {
        text += "@pass " + extraPass + "\n@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n";
    }
    if (shadowCaster) {
        text += "@pass ShadowCaster\n@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n";
    }
    std::string error;
    auto s = Shader::parse(text, name + ".shader", &error);
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. After a failed
    // parse the caller receives a null shader.
    EXPECT_TRUE(s) << error;
    return s;
}

// A fresh engine with a recording device, the render system and the render types; each test
// starts with default settings, a 640×360 screen and empty statistics.
class PipelineTest : public ::testing::Test {
protected:
    // The device is made current before the render system and the shaders are created. The
    // captured log is emptied first, so that Log::count() in a test covers that test alone.
    PipelineTest() {
        Log::setStderrEnabled(false);
        Log::clearCapture();
        Screen::setSize(640, 360);
        Assets::setRoot(SLOPESTER_ASSET_DIR);
        registerRenderTypes();
        RenderDevice::setCurrent(device.get());
        system = std::make_unique<RenderSystem>();
        eng.addSystem(system.get());
        opaque = makeShader("Test/Opaque", "RenderType=Opaque Queue=Geometry");
        transparent =
            makeShader("Test/Transparent", "RenderType=Transparent Queue=Transparent", false);
    }
    ~PipelineTest() override {
        // The engine was given a raw pointer, so the system is taken out before it is destroyed.
        // The current device is cleared as well, because the device itself dies right after this
        // body.
        eng.removeSystem(system.get());
        system.reset();
        RenderDevice::setCurrent(nullptr);
        Log::setStderrEnabled(true);
    }

    // A fixed step of 1/60 s keeps frames independent of the real clock.
    void frame() { eng.frame(1.0 / 60.0); }

    std::shared_ptr<Material> material(const std::shared_ptr<Shader>& shader, const Color& c) {
        auto m = std::make_shared<Material>(shader);
        m->setColor("_Color", c);
        return m;
    }

    Camera* camera(const std::string& name, const Vector3& position = {0, 0, -10},
                   float depth = 0.0f, bool main = true) {
        GameObject* go = GameObject::create(name);
        go->transform().setPosition(position);
        // The shadow pass needs a camera with this tag; without one no shadow map is drawn.
        if (main) {
            go->setTag("MainCamera");
        }
        Camera* c = go->addComponent<Camera>();
        c->depth = depth;
        return c;
    }

    MeshRenderer* box(const std::string& name, const Vector3& position, std::shared_ptr<Material> m,
                      Transform* parent = nullptr) {
        GameObject* go = GameObject::create(name, parent);
        go->transform().setPosition(position);
        // The boxes share one mesh, so give them different colours where their draws must be told
        // apart.
        go->addComponent<MeshFilter>()->mesh = boxMesh;
        MeshRenderer* r = go->addComponent<MeshRenderer>();
        r->sharedMaterials = {std::move(m)};
        return r;
    }

    // Colour-pass draws (shadow-map draws excluded) carrying this colour as "_Color".
    size_t colourDraws(const Color& c) const {
        size_t n = 0;
        for (const auto& d : device->draws) {
            // Shadow draws have to be excluded by name because they carry the material's "_Color"
            // too.
            if (d.state.colorWrite && isColour(d, c) && d.has("u_ShadowParams") &&
                !isShadowDraw(d)) {
                ++n;
            }
        }
        return n;
    }
    bool isShadowDraw(const RecordedDraw& d) const {
        auto it = device->programNames.find(d.program);
        // A program this device did not create counts as no shadow draw.
        return it != device->programNames.end() &&
               it->second.find("ShadowCaster") != std::string::npos;
    }
    // Alpha is not compared. A draw without "_Color" reads as black, so black is no use as a
    // marker colour.
    static bool isColour(const RecordedDraw& d, const Color& c) {
        const Vector4 v = d.vec4("_Color");
        return std::abs(v.x - c.r) < 1e-4f && std::abs(v.y - c.g) < 1e-4f &&
               std::abs(v.z - c.b) < 1e-4f;
    }

    // Declared first and so destroyed last, after the meshes, shaders, render system and engine
    // that were used with it.
    std::unique_ptr<RecordingDevice> device = std::make_unique<RecordingDevice>();
    Engine eng;
    std::unique_ptr<RenderSystem> system;
    std::shared_ptr<Shader> opaque;
    std::shared_ptr<Shader> transparent;
    std::shared_ptr<Mesh> boxMesh = meshes::box();
};

inline constexpr Color kRed{1, 0, 0, 1};
inline constexpr Color kGreen{0, 1, 0, 1};
inline constexpr Color kBlue{0, 0, 1, 1};
inline constexpr Color kWhite{1, 1, 1, 1};

}  // namespace engine::pipeline_test
