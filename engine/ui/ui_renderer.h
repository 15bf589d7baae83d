#pragma once

namespace engine {

class RenderDevice;

// Draws every canvas over the frame with the "UI/Default" shader: the quads of UiFrame in draw
// order as one mesh, one draw per run of quads sharing a texture, into the current target and
// viewport. Programs and textures are made on RenderDevice::current(), which `device` must be.
void drawUi(RenderDevice& device);

// Makes the render pipeline's overlay step draw the interface; once per process, on the first
// canvas to wake.
void installUiOverlay();

}  // namespace engine
