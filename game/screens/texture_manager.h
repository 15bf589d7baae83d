#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace game {

// Cycles its object's main texture through eight pictures, about one a minute, for as long as
// the scene runs.
class TextureManager : public engine::Script {
    ENGINE_COMPONENT(TextureManager)
public:
    static constexpr float kFirstDelay = 60.0f;
    // After the first picture only; every other step waits kFirstDelay.
    static constexpr float kShortDelay = 6.0f;

    std::vector<std::shared_ptr<engine::Texture>> textures;
    engine::Ref<engine::GameObject> obj;
    engine::Ref<engine::Renderer> rend;

    void start() override;
    void Change1() { show(1); }
    void Change2() { show(2); }
    void Change3() { show(3); }
    void Change4() { show(4); }
    void Change5() { show(5); }
    void Change6() { show(6); }
    void Change7() { show(7); }
    void Change8() { show(8); }
    void reflect(engine::Reflector& r) override;

private:
    void show(int step);
};

}  // namespace game
