#pragma once

namespace engine {

class Camera;
class ReflectionProbe;

// Draws a camera or a probe outside the frame's own order (Camera::render(),
// ReflectionProbe::renderProbe()). The render system provides it, so components ask for a draw
// without knowing the pipeline.
class SceneDrawer {
public:
    virtual ~SceneDrawer() = default;
    virtual void renderCamera(Camera& camera) = 0;
    virtual void renderProbe(ReflectionProbe& probe) = 0;

    // The most recently made live drawer, null when none.
    static SceneDrawer* active();

protected:
    static void setActive(SceneDrawer* drawer);
};

}  // namespace engine
