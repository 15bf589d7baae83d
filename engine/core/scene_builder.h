#pragma once

#include <memory>

#include "engine/core/scene.h"
#include "engine/core/scene_document.h"

namespace engine {

// Build stage: makes the objects of a parsed scene in a new scene that is not yet live (no
// hooks run). Throws SceneLoadError naming the file, the object path and the field.
std::unique_ptr<Scene> buildScene(const SceneDocument& doc);

}  // namespace engine
