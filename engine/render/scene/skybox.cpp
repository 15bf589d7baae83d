/*
 * Exposes the sky material to reflection under the name "material".
 */
#include "engine/render/scene/skybox.h"

#include "engine/render/assets/asset_fields.h"

namespace engine {

void SkyboxComponent::reflect(Reflector& r) {
    r.field("material", material);
}

}  // namespace engine
