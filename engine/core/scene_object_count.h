#pragma once

#include <cstdint>

#include "engine/core/scene_document.h"

namespace engine {

// Prefabs that instance each other multiply: two children of the next prefab, thirty deep, is a
// billion objects from a few small files. A scene past this many objects is refused before any
// of them is made; the largest shipped scene is far below it.
inline constexpr uint64_t kMaxSceneObjects = 200000;

// The number of objects building `doc` makes, prefab instances expanded. Counting stops at the
// first object past `limit` and throws a SceneLoadError naming the file, the object and the
// prefab whose instance takes the scene past it.
uint64_t countSceneObjects(const SceneDocument& doc, uint64_t limit = kMaxSceneObjects);

}  // namespace engine
