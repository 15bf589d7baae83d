#pragma once

#include <cstddef>

namespace engine {

class RenderDevice;

// Draws every canvas over the frame with the "UI/Default" shader: the quads of UiFrame in draw
// order as one mesh, one draw per run of quads sharing a texture, into the current target and
// viewport. Programs and textures are made on RenderDevice::current(), which `device` must be.
void drawUi(RenderDevice& device);
// Meshes drawUi has uploaded so far; an unchanged interface draws the last one again.
size_t uiMeshesMade();

// Makes the render pipeline's overlay step draw the interface; once per process, on the first
// canvas to wake.
void installUiOverlay();

}  // namespace engine
