#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"

namespace engine {

// A fixed look for scripts and screenshots: `Show` switches on a camera object set in the scene
// (drawn above the game's cameras) and `Show(false)` off again.
class CameraViewpoint : public Script {
public:
    Ref<GameObject> view;

    void Show(bool on);
    void onDisable() override;

protected:
    // Runs when the viewpoint turns from hidden to shown or back, before the camera follows.
    virtual void onShownChanged(bool) {}
    // The view field and the Show operation, for the derived type's reflect().
    void reflectView(Reflector& r);

private:
    bool shown_ = false;
};

}  // namespace engine
