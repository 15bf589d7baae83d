/*
 * Cycles one renderer through a list of pictures. Each call to show sets a picture and then
 * schedules the operation named for the next step, so the chain keeps itself going from the first
 * delayed call in start.
 */
#include "game/screens/texture_manager.h"

#include <string>

#include "engine/core/field_traits.h"
#include "engine/render/asset_fields.h"
#include "engine/render/material.h"

namespace game {

void TextureManager::start() {
    obj = &gameObject();
    rend = getComponent<engine::Renderer>();
    engine::invoke(this, "Change1", kFirstDelay);
}

void TextureManager::show(int step) {
    // Steps count from 1 and entries from 0. Step 0 would wrap to a huge index, which the bounds
    // check refuses.
    const size_t entry = static_cast<size_t>(step - 1);
    // A short list ends the chain at its first missing picture.
    if (!rend || entry >= textures.size()) {
        return;
    }
    // The renderer's own copy, so objects sharing the material keep their picture.
    if (const auto material = rend->material()) {
        material->setTexture("_MainTex", textures[entry]);
    }
    // Step 8 leads back to "Change1", and only step 1 uses the short delay. A renderer without a
    // material still moves on.
    const int next = step == 8 ? 1 : step + 1;
    engine::invoke(this, "Change" + std::to_string(next), step == 1 ? kShortDelay : kFirstDelay);
}

void TextureManager::reflect(engine::Reflector& r) {
    r.field("textures", textures)
        .field("obj", obj)
        .field("rend", rend)
        .op("Change1", &TextureManager::Change1)
        .op("Change2", &TextureManager::Change2)
        .op("Change3", &TextureManager::Change3)
        .op("Change4", &TextureManager::Change4)
        .op("Change5", &TextureManager::Change5)
        .op("Change6", &TextureManager::Change6)
        .op("Change7", &TextureManager::Change7)
        .op("Change8", &TextureManager::Change8);
}

}  // namespace game
