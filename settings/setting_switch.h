#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/toggle.h"

namespace settings {

// Keeps a toggle and the stored integer under `key` in step (1 on, 0 off) and shows `target`
// only while it is 1, so a choice made on one scene's settings panel holds in the others.
class SettingSwitch : public engine::Script {
    ENGINE_COMPONENT(SettingSwitch)
public:
    std::string key;
    // What an absent key counts as.
    int defaultValue = 0;
    // None: the toggle on the same object, if there is one.
    engine::Ref<engine::Toggle> toggle;
    engine::Ref<engine::GameObject> target;

    void start() override;
    void onEnable() override;
    void update() override;
    void reflect(engine::Reflector& r) override;

private:
    bool storedOn() const;
    void showStored();
};

}  // namespace settings
