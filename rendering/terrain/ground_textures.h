#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/render/assets/texture.h"

namespace Groundcoat {

enum class GroundMaterial { Rock, Grass, Sand, Snow };

// "rock", "grass", "sand" or "snow"; false for anything else.
bool parseGroundMaterial(std::string_view name, GroundMaterial& out);

// Tiling colour texture of a ground material; variants 0 and 1 are two looks of it (fresh and
// weathered rock, lush and dry grass, dune and wet sand, fresh and old snow).
std::shared_ptr<engine::Texture2D> makeGroundTexture(GroundMaterial material, int variant, int size,
                                                     uint64_t seed);
// Tiling normal map of the same material's relief (cracks, blades, ripples, drifts).
std::shared_ptr<engine::Texture2D> makeGroundNormalMap(GroundMaterial material, int size,
                                                       float strength, uint64_t seed);

// Registers "texture.ground" {material, variant, size} and "texture.groundNormal" {material,
// size, strength} for scene data.
void registerGroundTextureGenerators();

}  // namespace Groundcoat
