#pragma once

#include <vector>

#include "engine/render/device/render_device.h"
#include "engine/render/pipeline/uniform_list.h"

namespace engine {

class Material;
class Shader;

// Values every draw of one view shares: matrices, eye and target.
struct ViewState {
    Matrix4x4 view{1.0f};
    Matrix4x4 projection{1.0f};  // converted for the device
    Matrix4x4 viewProjection{1.0f};
    Vector3 position{0.0f};
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    int targetWidth = 1;
    int targetHeight = 1;
    // The camera's pixel rectangle in the target (x, y, width, height); the whole target unless
    // the view narrows it.
    Vector4 viewport{0.0f, 0.0f, 1.0f, 1.0f};
    bool invertWinding = false;

    static ViewState make(const Matrix4x4& view, const Matrix4x4& projection, float nearClip,
                          float farClip, int targetWidth, int targetHeight, bool intoTexture,
                          const RenderDevice& device);
};

// The sun, ambient light, fog, shadow map, a fill light and the point and spot lights as one
// view's draws see them.
struct LightingState {
    struct PointLight {
        Vector3 position{0.0f};
        float range = 10.0f;
        Vector4 color{0.0f};  // rgb × intensity
    };
    struct SpotLight {
        Vector4 position{0.0f};   // w: range
        Vector4 direction{0.0f};  // xyz unit, w: cosine of the half cone
        Vector4 color{0.0f};      // rgb × intensity, a: 1 / width of the soft edge in cosine
    };

    Vector4 lightDirection{0.0f, -1.0f, 0.0f, 0.0f};
    Vector4 lightColor{0.0f};
    Vector4 ambient{0.0f};
    Vector4 fogColor{0.0f};
    Vector4 fogParams{0.0f};
    Vector4 time{0.0f};
    Matrix4x4 shadowMatrix{1.0f};
    GpuHandle shadowMap = 0;
    Vector4 shadowParams{0.0f};  // z stays 0 here; set per receiving draw
    // A second directional light without shadows (moonlight, sky fill): the first live one
    // that is not the sun.
    Vector4 fillDirection{0.0f, -1.0f, 0.0f, 0.0f};
    Vector4 fillColor{0.0f};
    std::vector<PointLight> points;
    int pixelLightLimit = 0;
    // Spot lights are few and always lit per pixel, whatever the quality level's limit.
    std::vector<SpotLight> spots;

    // From RenderSettings, the live lights, the quality level and the clock.
    static LightingState gather();
    // The same into `s`, reusing its lists.
    static void gatherInto(LightingState& s);
};

// Values of one object's draw.
struct ObjectState {
    static constexpr int kMaxPointLights = 4;
    static constexpr int kMaxSpotLights = 4;

    Matrix4x4 model{1.0f};
    bool receiveShadows = false;
    int pointLightCount = 0;
    Vector4 pointPosition[kMaxPointLights]{};
    Vector4 pointColor[kMaxPointLights]{};
    int spotLightCount = 0;
    Vector4 spotPosition[kMaxSpotLights]{};
    Vector4 spotDirection[kMaxSpotLights]{};
    Vector4 spotColor[kMaxSpotLights]{};
    GpuHandle reflectionCube = 0;
    // One extra matrix uniform, such as a projector's "_ProjectorMatrix".
    const char* extraMatrixName = nullptr;
    Matrix4x4 extraMatrix{1.0f};

    // The brightest point lights reaching `bounds`, up to the per-pixel limit.
    void choosePointLights(const LightingState& lighting, const Bounds& bounds);
    // The spot lights whose cone can reach `bounds`, brightest and nearest first.
    void chooseSpotLights(const LightingState& lighting, const Bounds& bounds);
    // Both of the above.
    void chooseLights(const LightingState& lighting, const Bounds& bounds);
};

// Turns one shader pass over a mesh range into a device draw call: the pipeline's uniforms, the
// material's values (shader defaults for unset ones, "_X_ST" for each texture), the statistics.
class DrawSubmitter {
public:
    // False when the pass has no program (compile failure) or nothing to draw.
    bool draw(RenderDevice& device, const ViewState& view, const LightingState& lighting,
              const ObjectState& object, const Material& material, Shader& shader, int pass,
              GpuHandle mesh, size_t firstIndex, size_t indexCount, bool shadowPass,
              const RenderState* stateOverride = nullptr);

private:
    UniformList list_;
};

}  // namespace engine
