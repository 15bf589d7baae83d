#pragma once

namespace game {

// Registers every game component type with the scene loader.
void registerGameTypes();

}  // namespace game
