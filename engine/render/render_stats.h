#pragma once

#include <cstdint>

namespace engine {

// Draw statistics of one rendered frame and the index of the frame being rendered.
struct RenderStats {
    // Every draw the device was asked for, shadow pass included.
    int drawCalls = 0;
    int triangles = 0;
    // The part of the above drawn by the engine's directional shadow pass.
    int shadowDrawCalls = 0;
    int shadowTriangles = 0;
    // Camera renders (the frame's and on demand) and reflection-probe faces.
    int cameraRenders = 0;
    // Things made ready to draw for the first time (a terrain mesh built, a material's uniforms
    // resolved for a new shader, a glyph rasterised): a frame with none of them is steady.
    int firstUses = 0;

    // The statistics of the last finished frame.
    static const RenderStats& lastFrame();
    // The frame being rendered, so far.
    static const RenderStats& thisFrame() { return counter(); }
    static RenderStats& counter();

    // 1 for the first rendered frame; draws outside a frame count towards the last one.
    static uint64_t frameIndex();
    static bool frameInProgress();
    static void beginFrame();
    static void endFrame();
    static void reset();
};

}  // namespace engine
