/*
 * Hands the sky component's one field, its material, to the reflector.
 */
#include "engine/render/skybox.h"

#include "engine/render/asset_fields.h"

namespace engine {

void SkyboxComponent::reflect(Reflector& r) {
    r.field("material", material);
}

}  // namespace engine
