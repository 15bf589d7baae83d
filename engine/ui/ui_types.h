#pragma once

namespace engine {

// Registers the user-interface component types with the scene loader.
void registerUiTypes();

}  // namespace engine
