#pragma once

#include <memory>

#include "engine/core/context.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"

namespace engine {

class Light;
class Material;

struct RenderSettingsState {
    // Drawn by cameras that clear with the sky (a Skybox component overrides it per camera).
    std::shared_ptr<Material> skybox;
    Color ambientLight{0.2f, 0.2f, 0.2f, 1.0f};
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    // Exponential squared fog: factor = exp(-(density * distance)^2).
    float fogDensity = 0.01f;
    // The light the shadow pass and u_LightDirection use, none while it is off; when unset, the
    // first enabled directional light.
    Ref<Light> sun;
    // Flips which winding counts as front facing (mirrored views).
    bool invertCulling = false;
};

// Scene-wide look: sky, ambient light, fog and the sun, held by the engine's context; reset()
// restores defaults.
class RenderSettings {
public:
    static std::shared_ptr<Material>& skybox() { return state().skybox; }
    static Color& ambientLight() { return state().ambientLight; }
    static bool& fog() { return state().fog; }
    static Color& fogColor() { return state().fogColor; }
    static float& fogDensity() { return state().fogDensity; }
    static Ref<Light>& sun() { return state().sun; }

    static Light* sunLight();
    static void reset();

    static RenderSettingsState& state() { return Context::current().state<RenderSettingsState>(); }
};

// Switch that flips which winding counts as front facing (mirrored views).
class GL {
public:
    static bool& invertCulling() { return RenderSettings::state().invertCulling; }
};

}  // namespace engine
