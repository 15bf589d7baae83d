#pragma once

namespace rendering {

// Adds the mirror components to the type registry.
void registerReflectionTypes();

}  // namespace rendering
