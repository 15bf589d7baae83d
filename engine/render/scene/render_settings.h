#pragma once

#include <memory>

#include "engine/core/ref.h"
#include "engine/math/math.h"

namespace engine {

class Light;
class Material;

// Scene-wide look: sky, ambient light, fog and the sun. Process-wide; reset() restores defaults.
class RenderSettings {
public:
    // Drawn by cameras that clear with the sky (a Skybox component overrides it per camera).
    static inline std::shared_ptr<Material> skybox;
    static inline Color ambientLight{0.2f, 0.2f, 0.2f, 1.0f};
    static inline bool fog = false;
    static inline Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    // Exponential squared fog: factor = exp(-(density * distance)^2).
    static inline float fogDensity = 0.01f;
    // The light the shadow pass and u_LightDirection use, none while it is off; when unset, the
    // first enabled directional light.
    static inline Ref<Light> sun;

    static Light* sunLight();
    static void reset();
};

// Global switch that flips which winding counts as front facing (mirrored views).
class GL {
public:
    static inline bool invertCulling = false;
};

}  // namespace engine
