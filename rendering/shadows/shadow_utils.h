#pragma once

#include <vector>

#include "engine/math/math.h"
#include "engine/render/assets/render_types.h"

namespace engine {
class Camera;
}

namespace Assets::Script::Utils {

// Fits an orthographic light camera around what must cast or receive shadow. Only the light
// camera's position and projection change; its rotation is the light direction.
class ShadowUtils {
public:
    // Around the main camera's view frustum, from its near to its far distance.
    static void SetLightCamera(engine::Camera& mainCamera, engine::Camera& lightCamera);
    // The same, from the near distance to at most farDistance (the whole frustum when it is 0 or
    // beyond the far distance), so a far-seeing camera keeps a usable shadow resolution.
    static void SetLightCamera(engine::Camera& mainCamera, engine::Camera& lightCamera,
                               float farDistance);
    // Around a world-space box.
    static void SetLightCamera(const engine::Bounds& bounds, engine::Camera& lightCamera);

    // The eight corners in light space, reused by every fit so a fit allocates nothing.
    static std::vector<engine::Vector4> _vList;

private:
    static void fitToCorners(engine::Camera& lightCamera);
};

}  // namespace Assets::Script::Utils
