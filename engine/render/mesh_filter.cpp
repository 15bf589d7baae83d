/*
 * Exposes the mesh pointer to reflection under the key "mesh".
 */
#include "engine/render/mesh_filter.h"

#include "engine/render/asset_fields.h"

namespace engine {

void MeshFilter::reflect(Reflector& r) {
    r.field("mesh", mesh);
}

}  // namespace engine
