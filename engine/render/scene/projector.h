#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/assets/render_types.h"

namespace engine {

class Material;

// Casts its material onto every renderer inside its view volume (blob shadows, decals): each
// receiving piece is drawn once more with that material, after the opaque queue, with
// "_ProjectorMatrix" = world → projector clip space (uv = clip.xy / clip.w * 0.5 + 0.5, depth
// = clip.z / clip.w in −1..1). The projector looks along its object's forward.
class Projector : public Behaviour {
    ENGINE_COMPONENT(Projector)
public:
    Projector();
    ~Projector() override;

    bool orthographic = false;
    float orthographicSize = 10.0f;
    float aspectRatio = 1.0f;
    float nearClipPlane = 0.1f;
    float farClipPlane = 100.0f;
    // Vertical, degrees.
    float fieldOfView = 60.0f;
    std::shared_ptr<Material> material;
    // Bit i: layer i receives nothing.
    int ignoreLayers = 0;

    Matrix4x4 worldToProjectorMatrix() const;
    Matrix4x4 projectionMatrix() const;
    Matrix4x4 projectorMatrix() const { return projectionMatrix() * worldToProjectorMatrix(); }

    static const std::vector<Projector*>& all();

    void reflect(Reflector& r) override;
};

}  // namespace engine
