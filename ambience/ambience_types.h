#pragma once

namespace ambience {

// Registers the scene-ambience components with the engine's type registry.
void registerAmbienceTypes();

}  // namespace ambience
