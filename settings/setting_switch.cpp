/*
 * Start and enable copy the stored value into the toggle, and each update copies the toggle back
 * before setting the target. Loading must come first, or an update would overwrite the stored
 * choice with the toggle's initial state.
 */
#include "settings/setting_switch.h"

#include "engine/core/field_traits.h"
#include "engine/store/settings_store.h"

namespace settings {

bool SettingSwitch::storedOn() const {
    return engine::Settings::getInt(key, defaultValue) == 1;
}

void SettingSwitch::start() {
    showStored();
}

void SettingSwitch::onEnable() {
    // A panel shows the stored choice from the frame it opens, not only from its first update.
    showStored();
}

void SettingSwitch::showStored() {
    if (key.empty()) {
        return;
    }
    if (!toggle) {
        toggle = gameObject().getComponent<engine::Toggle>();
    }
    if (toggle) {
        toggle->setIsOn(storedOn());
    }
}

void SettingSwitch::update() {
    if (key.empty()) {
        return;
    }
    if (toggle) {
        engine::Settings::setInt(key, toggle->isOn() ? 1 : 0);
    }
    // Read after the write above, so the target follows a changed toggle within the same update.
    if (target) {
        target->setActive(storedOn());
    }
}

void SettingSwitch::reflect(engine::Reflector& r) {
    r.field("key", key)
        .field("defaultValue", defaultValue)
        .field("toggle", toggle)
        .field("target", target);
}

}  // namespace settings
