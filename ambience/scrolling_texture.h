#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/scene/renderer.h"

namespace ambience {

// Scrolls the main texture of its own renderer along u with game time (a flag, running water).
class ScrollingTexture : public engine::Script {
    ENGINE_COMPONENT(ScrollingTexture)
public:
    // Texture offset per second of game time.
    float scrollSpeed = 0.0f;
    engine::Ref<engine::Renderer> rend;

    void start() override;
    void update() override;
    void reflect(engine::Reflector& r) override;
};

}  // namespace ambience
