#pragma once

#include <vector>

#include "engine/core/game_object.h"

namespace ambience {

// A copy of `original` and its children at the top of the active scene: names, tags, layers,
// local transforms, meshes and mesh renderers (sharing their meshes and materials). Scripts and
// other components are not copied; enough for scenery such as trees.
engine::GameObject* copyScenery(const engine::GameObject& original);

// Merges the meshes drawn under `objects` into one renderer per shared material and per square
// of `chunkSize` (by each object's position) at the top of the scene, and disables the objects'
// own renderers: the same picture in a few draws, each square still culled on its own.
void mergeScenery(const std::vector<engine::GameObject*>& objects, float chunkSize);

}  // namespace ambience
