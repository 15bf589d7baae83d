/*
 * Combines a graphic's own colour with the tint and visibility that controls set for the current
 * frame, multiplying them channel by channel.
 */
#include "engine/ui/graphic.h"

#include "engine/core/field_traits.h"

namespace engine {

void Graphic::resetControlState() {
    tint_ = {1.0f, 1.0f, 1.0f, 1.0f};
    shown_ = true;
}

Color Graphic::drawColor() const {
    return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a};
}

void Graphic::reflect(Reflector& r) {
    r.field("color", color).field("raycastTarget", raycastTarget);
}

}  // namespace engine
