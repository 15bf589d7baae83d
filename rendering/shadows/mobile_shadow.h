#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"

namespace engine {
class Camera;
class CommandBuffer;
class Material;
class MeshRenderer;
class RenderTexture;
class Renderer;
class Transform;
}  // namespace engine

namespace rendering {

// A group's shadow on flat ground: the casters' silhouettes, drawn along the light direction into
// a small target at the end of the main camera's frame, shown on a quad laid on y = 0. The
// object carrying it is the shadow's viewpoint.
class MobileShadow : public engine::Script {
    ENGINE_COMPONENT(MobileShadow)
public:
    engine::Ref<engine::Transform> root;
    engine::Ref<engine::MeshRenderer> plane;
    engine::Ref<engine::Transform> direction;
    std::shared_ptr<engine::Material> drawingMaterial;
    int layers = 0;
    float offset = 0.0f;
    float size = 0.0f;
    std::shared_ptr<engine::CommandBuffer> command;
    std::shared_ptr<engine::RenderTexture> texture;
    engine::Ref<engine::Camera> camera;
    std::vector<engine::Ref<engine::Renderer>> casters;

    static constexpr int kTextureSize = 512;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void reflect(engine::Reflector& r) override;

    void OnCamPreRender(engine::Camera& cam);
    void OnCamPostRender(engine::Camera& cam);
    void SetupTransform();
    void SetupPlaneTransform();
    void SetupCommand();
    static engine::Vector3 GetZeroPlaneProjectedVector(const engine::Vector3& start,
                                                       const engine::Vector3& dir);

private:
    // The camera hooks are process-wide: the handles end them when disabled or destroyed.
    engine::Subscription preRender_;
    engine::Subscription postRender_;
};

}  // namespace rendering
