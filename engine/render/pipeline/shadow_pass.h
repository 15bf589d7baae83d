#pragma once

#include <vector>

#include "engine/render/scene/renderer.h"

namespace engine {

class Camera;
class DrawSubmitter;
class RenderDevice;

// The engine's directional shadow map: an orthographic depth view from the sun fitted around the
// main camera's view within QualitySettings::shadowDistance (snapped to whole texels so it does
// not shimmer as the camera moves), drawn with every caster's "ShadowCaster" pass.
class ShadowPass {
public:
    // False when shadows are off (no sun with shadows, or the quality level has none).
    bool render(Camera& camera, RenderDevice& device, DrawSubmitter& submitter);

private:
    std::vector<RenderPiece> pieces_;
    std::vector<Renderer*> casters_;
};

}  // namespace engine
