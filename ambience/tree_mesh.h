#pragma once

#include <memory>

#include "engine/render/assets/mesh.h"

namespace ambience {

// A cheap low-poly conifer (a six-sided trunk under two seven-sided cones, 40 triangles),
// flat-shaded and coloured per vertex, standing on its origin and `height` tall, so hundreds
// of copies merge into a few draws with one vertex-colour material.
std::shared_ptr<engine::Mesh> makeTreeMesh(float height, engine::Color trunk, engine::Color crown);

// Registers the "mesh.tree" scene generator: {height, trunkColor, crownColor}.
void registerTreeMeshGenerator();

}  // namespace ambience
