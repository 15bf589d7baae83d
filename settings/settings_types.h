#pragma once

namespace settings {

// Registers the display-settings components with the engine's type registry.
void registerSettingsTypes();

}  // namespace settings
