#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"

namespace engine {

class Light;
class Material;

// A scene's sky, ambient light and fog as scene data: applied to RenderSettings when the scene
// starts, so each scene brings its own look.
class SceneLighting : public Script {
    ENGINE_COMPONENT(SceneLighting)
public:
    static constexpr int kExecutionOrder = -900;

    std::shared_ptr<Material> skybox;
    Color ambientLight{0.2f, 0.2f, 0.2f, 1.0f};
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    float fogDensity = 0.01f;
    Ref<Light> sun;

    void awake() override;
    void reflect(Reflector& r) override;
};

}  // namespace engine
