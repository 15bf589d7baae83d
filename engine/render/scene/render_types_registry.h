#pragma once

namespace engine {

// Adds every render component type (Camera, MeshFilter, MeshRenderer, Light, Projector,
// ReflectionProbe, Skybox, LensFlareLayer, SunShafts, ColorGrading, Terrain) to the type
// registry so scenes can create them and set their reflected fields. Safe to call more than once.
void registerRenderTypes();

}  // namespace engine
