#include "ambience/scrolling_texture.h"

#include "engine/core/field_traits.h"
#include "engine/core/time.h"
#include "engine/render/assets/material.h"

namespace ambience {

void ScrollingTexture::start() {
    rend = getComponent<engine::Renderer>();
}

void ScrollingTexture::update() {
    if (!rend) {
        return;
    }
    // The renderer's own copy, so objects sharing the material stay still.
    if (const auto material = rend->material()) {
        material->setTextureOffset("_MainTex", {engine::Time::time() * scrollSpeed, 0.0f});
    }
}

void ScrollingTexture::reflect(engine::Reflector& r) {
    r.field("scrollSpeed", scrollSpeed);
}

}  // namespace ambience
