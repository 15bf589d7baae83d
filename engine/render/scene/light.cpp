/*
 * Lists lights with the current world and keeps the outcome of the last shadow pass on the light
 * itself. The pass gets its depth target from shadowMapAt and stores the matching matrix, bias and
 * frame with setShadowResult, for receivers to read later.
 */
#include "engine/render/scene/light.h"

#include <algorithm>

#include "engine/core/field_traits.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/assets/texture.h"

namespace engine {
Light::Light() {
    listAs(ListedKind::Light);
}

Light::~Light() = default;

ListedRange<Light> Light::all() {
    return ListedRange<Light>(World::current().listed(ListedKind::Light));
}

Vector3 Light::direction() const {
    return transform().forward();
}

const std::shared_ptr<RenderTexture>& Light::shadowMapAt(int resolution) {
    // The map is square, so comparing the width is enough. A new resolution replaces the texture,
    // and whoever still shares the old one keeps that one alive.
    if (!shadowMap_ || shadowMap_->requestedWidth() != resolution) {
        shadowMap_ =
            std::make_shared<RenderTexture>(resolution, resolution, 24, TextureFormat::Depth);
        shadowMap_->name = "shadow map of " + gameObject().name();
        shadowMap_->filterMode = FilterMode::Point;
        shadowMap_->wrapMode = WrapMode::Clamp;
    }
    return shadowMap_;
}

// Stores the three together so that they describe the same pass.
void Light::setShadowResult(const Matrix4x4& worldToShadow, float depthBias, uint64_t frame) {
    shadowMatrix_ = worldToShadow;
    shadowDepthBias_ = depthBias;
    shadowFrame_ = frame;
}

void Light::reflect(Reflector& r) {
    r.field("type", type)
        .field("color", color)
        .field("intensity", intensity)
        .field("range", range)
        .field("spotAngle", spotAngle)
        .field("shadows", shadows)
        .field("shadowStrength", shadowStrength)
        .field("shadowBias", shadowBias);
}

}  // namespace engine
