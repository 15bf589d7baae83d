/*
 * Renders the probe again on each update(), if one is set, after dropping any texture held in
 * targetTexture.
 */
#include "ambience/refprobe.h"

#include "engine/core/field_traits.h"

namespace ambience {

void refprobe::update() {
    targetTexture.reset();
    if (ef) {
        ef->renderProbe();
    }
}

void refprobe::reflect(engine::Reflector& r) {
    r.field("ef", ef);
}

}  // namespace ambience
