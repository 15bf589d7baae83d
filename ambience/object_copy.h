#pragma once

#include "engine/core/game_object.h"

namespace ambience {

// A copy of `original` and its children at the top of the active scene: names, tags, layers,
// local transforms, meshes and mesh renderers (sharing their meshes and materials). Scripts and
// other components are not copied; enough for scenery such as trees.
engine::GameObject* copyScenery(const engine::GameObject& original);

}  // namespace ambience
