#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/listed_range.h"
#include "engine/render/assets/render_types.h"

namespace engine {

class RenderTexture;

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

// A light: the directional sun (direction = the object's forward, optional shadow map), a point
// light with a range, or a spot light: a cone along the object's forward, lit per pixel. Lights
// that are active and enabled in a live scene are listed in Light::all().
//
// The directional shadow map is a TextureFormat::Depth render target of the light, drawn by the
// engine's shadow pass with each caster's "ShadowCaster" pass; receivers get u_ShadowMap (that
// depth texture, sampled as a float in .r, 0..1), u_ShadowMatrix (world → map uv in xy and depth
// in z, all 0..1) and u_ShadowParams (x strength, y bias already in map depth units, z 1 when this
// draw receives shadows, w one texel in uv). A fragment is lit when z - bias <= the sampled depth.
class Light : public Behaviour {
    ENGINE_COMPONENT(Light)
public:
    Light();
    ~Light() override;

    LightType type = LightType::Directional;
    Color color{1, 1, 1, 1};
    float intensity = 1.0f;
    // Point and spot lights reach this far (world units).
    float range = 10.0f;
    // A spot light's full cone, in degrees; it softens over the outer half of its half angle.
    float spotAngle = 30.0f;
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1.0f;
    // World units along the light's direction, on top of the two map texels every receiver
    // allows for surfaces at a slope to the light.
    float shadowBias = 0.05f;

    // The direction the light travels (world): its object's forward.
    Vector3 direction() const;

    // The shadow map of the last shadow pass, null before the first one.
    const std::shared_ptr<RenderTexture>& shadowMap() const { return shadowMap_; }
    // World → shadow map uv and depth (0..1) of the last shadow pass.
    const Matrix4x4& shadowMatrix() const { return shadowMatrix_; }
    // The render frame of the last shadow pass (0: none yet).
    uint64_t shadowFrame() const { return shadowFrame_; }
    // The bias receivers use, in map depth units, from the last pass.
    float shadowDepthBias() const { return shadowDepthBias_; }

    // For the shadow pass: the map at `resolution`, made or remade as needed.
    const std::shared_ptr<RenderTexture>& shadowMapAt(int resolution);
    void setShadowResult(const Matrix4x4& worldToShadow, float depthBias, uint64_t frame);

    static ListedRange<Light> all();

    void reflect(Reflector& r) override;

private:
    std::shared_ptr<RenderTexture> shadowMap_;
    Matrix4x4 shadowMatrix_{1.0f};
    float shadowDepthBias_ = 0.0f;
    uint64_t shadowFrame_ = 0;
};

}  // namespace engine
