/*
 * Turns its object by the fixed angles x, y and z on each update().
 */
#include "ambience/tube_rotate.h"

#include "engine/core/field_traits.h"
#include "engine/core/transform.h"

namespace ambience {

void TubeRotate::update() {
    transform().rotate(x, y, z);
}

void TubeRotate::reflect(engine::Reflector& r) {
    r.field("x", x).field("y", y).field("z", z);
}

}  // namespace ambience
