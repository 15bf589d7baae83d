#include "engine/backend/egl/headless_context.h"
#include "engine/render/assets/shader.h"
#include "engine/render/gl/gl_device.h"
#include "tests/engine/render/scene_gl/scene_gl_test_support.h"

namespace engine::scene_gl_test {
namespace {

// Owns the program's context and device from before the first test to after the last.
class GlEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        context_ = HeadlessContext::create(&error_);
        if (context_) {
            device_ = makeGlDevice(SceneGlTest::kWidth, SceneGlTest::kHeight, true);
        }
    }
    void TearDown() override {
        // The shader library's programs live on the device: free them before it goes.
        RenderDevice::setCurrent(device_.get());
        Shader::clearLibrary();
        RenderDevice::setCurrent(nullptr);
        device_.reset();
        context_.reset();
    }

    std::unique_ptr<HeadlessContext> context_;
    std::unique_ptr<RenderDevice> device_;
    std::string error_ = "not set up";
};

// gtest owns and deletes it.
GlEnvironment* const environment =
    static_cast<GlEnvironment*>(::testing::AddGlobalTestEnvironment(new GlEnvironment));

}  // namespace

RenderDevice* sharedGlDevice(std::string* error) {
    if (!environment->device_ && error != nullptr) {
        *error = environment->error_;
    }
    return environment->device_.get();
}

}  // namespace engine::scene_gl_test
