#pragma once

#include "engine/render/scene/camera_viewpoint.h"

namespace rendering {

// A fixed look at a mirror surface for scripts and screenshots.
class MirrorViewpoint : public engine::CameraViewpoint {
    ENGINE_COMPONENT(MirrorViewpoint)
public:
    void reflect(engine::Reflector& r) override;
};

}  // namespace rendering
