#pragma once

#include <memory>

#include "engine/math/math.h"
#include "engine/render/assets/texture.h"

namespace engine {

// Seeded procedural textures that scene data asks for by generator name:
//   "texture.checker" {size, cells, colorA, colorB}
//   "texture.noise"   {size, color, variation, scale, octaves}  (fractal value noise)
//   "texture.normalNoise" {size, strength, scale}               (normal map of the same noise)
void registerProceduralTextureGenerators();

std::shared_ptr<Texture2D> makeCheckerTexture(int size, int cells, const Color& a, const Color& b);
std::shared_ptr<Texture2D> makeNoiseTexture(int size, const Color& base, float variation,
                                            float scale, int octaves, uint64_t seed);
std::shared_ptr<Texture2D> makeNoiseNormalMap(int size, float strength, float scale, uint64_t seed);

// Fractal value noise in [0, 1], tiling with period `period` cells; the same seed gives the same
// values everywhere.
float tilingValueNoise(float x, float y, int period, int octaves, uint64_t seed);

}  // namespace engine
