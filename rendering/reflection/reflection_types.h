#pragma once

namespace rendering {

// Adds the mirror components and the mirror viewpoint to the type registry.
void registerReflectionTypes();

}  // namespace rendering
