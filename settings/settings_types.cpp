/*
 * One call adds the settings component classes to the registry singleton, one line per class, so a
 * new component needs both its header and its own add line here.
 */
#include "settings/settings_types.h"

#include "engine/core/type_registry.h"
#include "settings/camera_crop.h"
#include "settings/camera_resolution.h"
#include "settings/fps_fs.h"
#include "settings/options_menu.h"
#include "settings/resdrop.h"
#include "settings/resolution.h"
#include "settings/resolution_button.h"
#include "settings/setting_switch.h"

namespace settings {

void registerSettingsTypes() {
    engine::TypeRegistry& reg = engine::TypeRegistry::instance();
    reg.add<CameraCrop>();
    reg.add<CameraResolution>();
    reg.add<FPS_FS>();
    reg.add<OptionsMenu>();
    reg.add<resdrop>();
    reg.add<resolution>();
    reg.add<ResolutionButton>();
    reg.add<SettingSwitch>();
}

}  // namespace settings
