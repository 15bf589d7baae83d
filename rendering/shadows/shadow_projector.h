#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/assets/render_types.h"

namespace engine {
class BoxCollider;
class Camera;
class Projector;
class RenderTexture;
class Renderer;
class Shader;
}  // namespace engine

namespace rendering {

// Beside a projector: a light camera on the same object draws the "ShadowCaster" children of
// "Plane" as silhouettes, and the projector lays that image on the ground under them.
class ShadowProjector : public engine::Script {
    ENGINE_COMPONENT(ShadowProjector)
public:
    engine::Ref<engine::Projector> _projector;
    engine::Ref<engine::Camera> _lightCamera;
    std::shared_ptr<engine::RenderTexture> _shadowTex;
    std::vector<engine::Ref<engine::Renderer>> _shadowCasterList;
    // A unit box on its own object at the world origin, made once at start; nothing moves or
    // reads it, and the fit never consults it.
    engine::Ref<engine::BoxCollider> _boundsCollider;
    float boundsOffset = 1.0f;
    std::shared_ptr<engine::Shader> shadowReplaceShader;

    void start() override;
    void lateUpdate() override;
    void reflect(engine::Reflector& r) override;

    // The casters' world box, padded by boundsOffset on every side.
    engine::Bounds casterBounds() const;
};

}  // namespace rendering
