#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"

namespace rendering {

// A fixed look at a mirror surface for scripts and screenshots: `Show` switches on a camera
// object set in the scene (drawn above the game's cameras) and `Show(false)` off again.
class MirrorViewpoint : public engine::Script {
    ENGINE_COMPONENT(MirrorViewpoint)
public:
    engine::Ref<engine::GameObject> view;

    void Show(bool on);
    void onDisable() override;
    void reflect(engine::Reflector& r) override;

private:
    bool shown_ = false;
};

}  // namespace rendering
