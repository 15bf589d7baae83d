/*
 * Implements two full-screen effects that share one pattern. isActive checks the settings first
 * and only then asks effectMaterial for the shader, so an effect that is switched off never looks
 * it up. renderImage fetches the same cached material, fills its uniforms from the component's
 * fields and hands it to the context's blit, which draws source into dest.
 */
#include "engine/render/scene/image_effects.h"

#include <algorithm>
#include <cmath>

#include "engine/core/field_traits.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/shader.h"
#include "engine/render/scene/camera.h"
#include "engine/render/scene/light.h"
#include "engine/render/scene/render_settings.h"

namespace engine {

// The cache holds one material and ignores the name once it is filled, so an effect must pass the
// same shader name on every call.
Material* ImageEffect::effectMaterial(const char* shaderName) {
    if (material_) {
        return material_.get();
    }
    // Remembers a failed lookup, so an effect asked each frame neither searches again nor repeats
    // the warning.
    if (missing_) {
        return nullptr;
    }
    std::shared_ptr<Shader> shader = Shader::find(shaderName);
    if (!shader) {
        missing_ = true;
        Log::engineWarning(std::string(typeName()) + " on \"" + gameObject().name() +
                           "\": shader " + shaderName + " not found; the effect is skipped");
        return nullptr;
    }
    material_ = std::make_shared<Material>(std::move(shader));
    material_->name = shaderName;
    return material_.get();
}

bool SunShafts::isActive() {
    return sunShaftIntensity > 0.0f && effectMaterial("Hidden/SunShafts") != nullptr;
}

void SunShafts::renderImage(ImageEffectContext& context, const std::shared_ptr<Texture>& source,
                            const BlitTarget& dest) {
    Material* m = effectMaterial("Hidden/SunShafts");
    if (m == nullptr) {
        return;
    }
    Camera& cam = context.camera();
    Vector3 sunWorld{0.0f};
    bool known = false;
    if (Transform* t = sunTransform.get()) {
        sunWorld = t->position();
        known = true;
    } else if (Light* sun = RenderSettings::sunLight()) {
        // A directional light has no position, so one is made up by going back against its travel
        // from the camera: with a far plane of 1000 the point lies 500 units away, inside the view
        // depth.
        sunWorld = cam.transform().position() - sun->direction() * (cam.farClipPlane * 0.5f);
        known = true;
    }
    // With no sun known, z stays 0 and the shader passes the image through; the blit still runs,
    // because dest needs the picture either way.
    Vector4 sunPos{0.5f, 0.5f, 0.0f, 0.0f};
    if (known) {
        const Vector3 v = cam.worldToViewportPoint(sunWorld);
        sunPos = {v.x, v.y, v.z > 0.0f ? 1.0f : 0.0f, 0.0f};
    }
    m->setVector("_SunPosition", sunPos);
    m->setColor("_SunColor", sunColor);
    m->setVector("_SunShaftParams",
                 {std::max(0.0f, sunShaftIntensity), std::clamp(sunShaftBlurRadius, 0.0f, 1.0f),
                  sunThreshold, static_cast<float>(std::clamp(sampleCount, 8, 32))});
    context.blit(source, dest, *m);
}

void SunShafts::reflect(Reflector& r) {
    r.field("sunTransform", sunTransform)
        .field("sunShaftIntensity", sunShaftIntensity)
        .field("sunColor", sunColor)
        .field("sunShaftBlurRadius", sunShaftBlurRadius)
        .field("sunThreshold", sunThreshold)
        .field("sampleCount", sampleCount);
}

bool ColorGrading::isActive() {
    // Gamma 1 changes nothing: skip the full-screen pass.
    return gamma > 0.0f && std::abs(gamma - 1.0f) > 1e-4f &&
           effectMaterial("Hidden/ColorGrading") != nullptr;
}

void ColorGrading::renderImage(ImageEffectContext& context, const std::shared_ptr<Texture>& source,
                               const BlitTarget& dest) {
    Material* m = effectMaterial("Hidden/ColorGrading");
    if (m == nullptr) {
        return;
    }
    // isActive turns away zero and below, but a tiny gamma such as 0.0001 gets through; raising it
    // to 0.001 keeps the shader's 1 / _Gamma within bounds.
    m->setFloat("_Gamma", std::max(gamma, 1e-3f));
    context.blit(source, dest, *m);
}

void ColorGrading::reflect(Reflector& r) {
    r.field("gamma", gamma);
}

}  // namespace engine
