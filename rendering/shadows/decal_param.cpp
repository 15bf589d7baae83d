/*
 * Registers the decal's tiling, projector, light scale and brightness fields with the reflector,
 * under their own names.
 */
#include "rendering/shadows/decal_param.h"

#include "engine/core/field_traits.h"
#include "engine/render/scene/projector.h"

namespace rendering {

void DecalParam::reflect(engine::Reflector& r) {
    r.field("TileParams", TileParams)
        .field("mCustomProjector", mCustomProjector)
        .field("LightScale", LightScale)
        .field("Brightness", Brightness);
}

}  // namespace rendering
