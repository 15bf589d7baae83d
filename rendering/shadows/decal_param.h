#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"

namespace engine {
class Projector;
}

namespace rendering {

// Per-decal settings on a "DecalObj" marker, read by whatever builds the projected decals.
class DecalParam : public engine::Script {
    ENGINE_COMPONENT(DecalParam)
public:
    engine::Vector4 TileParams{1.0f, 1.0f, 0.0f, 0.0f};
    engine::Ref<engine::Projector> mCustomProjector;
    float LightScale = 0.0f;
    float Brightness = 0.0f;

    void reflect(engine::Reflector& r) override;
};

}  // namespace rendering
