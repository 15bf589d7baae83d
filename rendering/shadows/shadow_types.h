#pragma once

namespace rendering {

// Adds the shadow components to the type registry.
void registerShadowTypes();

}  // namespace rendering
