/*
 * Leaves its field list to reflectView and adds none itself.
 */
#include "rendering/reflection/mirror_viewpoint.h"

namespace rendering {

void MirrorViewpoint::reflect(engine::Reflector& r) {
    reflectView(r);
}

}  // namespace rendering
