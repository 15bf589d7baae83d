#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class Camera;
class Material;
}  // namespace engine

namespace rendering {

// On a receiver: hands its own material the light camera's depth map and projection so its
// shader can tell whether it lies in shadow.
class ShadowMap : public engine::Script {
    ENGINE_COMPONENT(ShadowMap)
public:
    std::shared_ptr<engine::Material> _mat;
    engine::Ref<engine::Camera> _lightCamera;

    void start() override;
    void onWillRenderObject() override;
};

}  // namespace rendering
