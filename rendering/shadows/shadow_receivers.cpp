/*
 * Turns the masked mesh renderers under one object into shadow receivers as the object awakes.
 */
#include "rendering/shadows/shadow_receivers.h"

#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/core/layer_mask.h"
#include "engine/render/assets/asset_fields.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/shader.h"
#include "engine/render/scene/renderer.h"
#include "rendering/shadows/shadow_map.h"

namespace rendering {

void ShadowReceivers::reflect(engine::Reflector& r) {
    r.field("layers", layers).field("receiverShader", receiverShader);
}

void ShadowReceivers::awake() {
    // With no receiver shader, materials stay as they are and no ShadowMap is added.
    if (!receiverShader) {
        return;
    }
    for (engine::MeshRenderer* rend :
         gameObject().getComponentsInChildren<engine::MeshRenderer>(true)) {
        engine::GameObject& object = rend->gameObject();
        // layers is a bit mask, so its default of 0 selects nothing. The cast makes the test work
        // on unsigned bits.
        if ((static_cast<uint32_t>(layers) & engine::LayerMask::maskOf(object.layer())) == 0 ||
            !rend->sharedMaterial()) {
            continue;
        }
        // ShadowMap feeds the per-object copy, so the shader changes on that copy only.
        rend->material()->setShader(receiverShader);
        // Several renderers can share one object, so it gets one ShadowMap while receiverCount
        // still rises for each renderer.
        if (object.getComponent<ShadowMap>() == nullptr) {
            object.addComponent<ShadowMap>();
        }
        ++receiverCount;
    }
}

}  // namespace rendering
