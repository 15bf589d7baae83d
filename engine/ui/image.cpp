/*
 * Draws an image as one quad over its whole rectangle, in plain colour when it has no texture.
 */
#include "engine/ui/image.h"

#include "engine/render/assets/asset_fields.h"

namespace engine {

void Image::populate(const UiRect& rect, float, std::vector<UiQuad>& out) {
    out.push_back({rect, drawColor(), texture.get(), {0.0f, 0.0f, 1.0f, 1.0f}});
}

void Image::reflect(Reflector& r) {
    Graphic::reflect(r);
    r.field("texture", texture);
}

}  // namespace engine
