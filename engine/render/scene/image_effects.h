#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/assets/render_types.h"

namespace engine {

class Camera;
class Material;
class Texture;
class Transform;

// ---------------------------------------------------------------------------------------------
// Image effects sit on a camera's object and run, in component order, after everything the
// camera drew (its after-everything command lists included). While any is active the camera
// draws into an intermediate texture of its viewport's size; each effect reads the previous image
// and writes the next, the last one into the camera's own target and viewport.
//
// Full-screen passes draw a quad whose positions are already clip space: attribute 0 has xy in
// −1..1 and z = 0, attribute 4 (uv) runs 0..1 with (0, 0) at the bottom left. u_Model, u_View,
// u_Projection, u_ViewProjection and u_ModelViewProjection are identity. Depth test is always,
// depth writes and culling are off; the pass's blend mode applies. Every pass but ShadowCaster
// runs. Uniforms besides the standard set:
//   sampler2D _MainTex        the image so far
//   vec4 _MainTex_TexelSize   (1 / width, 1 / height, width, height) of that image
//
// "Hidden/SunShafts":
//   vec4 _SunPosition     xy: the sun in viewport uv (may lie outside 0..1); z: 1 when the sun is
//                         in front of the camera, else 0 (then output _MainTex unchanged)
//   vec4 _SunColor        rgb: colour of the shafts
//   vec4 _SunShaftParams  x: intensity (≥ 0); y: blur radius, the fraction of the way from a
//                         pixel to the sun its samples span (0..1); z: luminance threshold; w:
//                         sample count N (whole number, 8..32)
//   out.rgb = in.rgb + _SunColor.rgb * x * (1/N) Σ_{i<N} (1 − i/N) ·
//             max(luminance(_MainTex(mix(uv, sun.xy, y·i/N))) − z, 0);  out.a = 1
//
// "Hidden/ColorGrading":
//   float _Gamma          > 0; 1 leaves the image unchanged, above 1 brightens
//   out.rgb = pow(in.rgb, vec3(1.0 / _Gamma));  out.a = 1
// ---------------------------------------------------------------------------------------------

// Where a full-screen pass writes.
struct BlitTarget {
    GpuHandle target = 0;  // 0 is the screen
    IntRect viewport;
    int width = 1;  // of the whole target
    int height = 1;
};

// What an effect may do while the pipeline applies it.
class ImageEffectContext {
public:
    virtual ~ImageEffectContext() = default;
    virtual Camera& camera() = 0;
    // Draws `material` over the whole viewport of `dest` with `source` as "_MainTex".
    virtual void blit(const std::shared_ptr<Texture>& source, const BlitTarget& dest,
                      Material& material) = 0;
};

// A full-screen pass applied to a camera's image.
class ImageEffect : public Behaviour {
public:
    // False when the effect would leave the image unchanged or its shader is missing.
    virtual bool isActive() = 0;
    virtual void renderImage(ImageEffectContext& context, const std::shared_ptr<Texture>& source,
                             const BlitTarget& dest) = 0;

protected:
    // The material of the named shader, made once; null (logged once) when the shader is absent.
    Material* effectMaterial(const char* shaderName);

private:
    std::shared_ptr<Material> material_;
    bool missing_ = false;
};

// Light shafts streaming from the sun across the image.
class SunShafts : public ImageEffect {
    ENGINE_COMPONENT(SunShafts)
public:
    // Where the sun is; when unset, far along the reverse of the sun light's direction.
    Ref<Transform> sunTransform;
    float sunShaftIntensity = 1.15f;
    Color sunColor{1.0f, 0.92f, 0.75f, 1.0f};
    float sunShaftBlurRadius = 0.5f;
    float sunThreshold = 0.6f;
    int sampleCount = 16;

    bool isActive() override;
    void renderImage(ImageEffectContext& context, const std::shared_ptr<Texture>& source,
                     const BlitTarget& dest) override;
    void reflect(Reflector& r) override;
};

// Gamma adjustment of the final image (the display settings' brightness).
class ColorGrading : public ImageEffect {
    ENGINE_COMPONENT(ColorGrading)
public:
    float gamma = 1.0f;

    bool isActive() override;
    void renderImage(ImageEffectContext& context, const std::shared_ptr<Texture>& source,
                     const BlitTarget& dest) override;
    void reflect(Reflector& r) override;
};

}  // namespace engine
