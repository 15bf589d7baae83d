/*
 * Exposes the mesh reference as a reflected field, keyed "mesh".
 */
#include "engine/render/scene/mesh_filter.h"

#include "engine/render/assets/asset_fields.h"

namespace engine {

void MeshFilter::reflect(Reflector& r) {
    r.field("mesh", mesh);
}

}  // namespace engine
