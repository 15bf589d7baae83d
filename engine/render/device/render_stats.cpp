/*
 * Keeps two sets of render counters in the current Context, one filled by the frame in progress
 * and one holding the totals of the last frame that ended.
 */
#include "engine/render/device/render_stats.h"

#include "engine/core/context.h"

namespace engine {
namespace {

struct FrameCounters {
    RenderStats last;
    RenderStats current;
    uint64_t frame = 0;
    bool inFrame = false;
};

FrameCounters& counters() {
    return Context::current().state<FrameCounters>();
}

}  // namespace

const RenderStats& RenderStats::lastFrame() {
    return counters().last;
}

RenderStats& RenderStats::counter() {
    return counters().current;
}

uint64_t RenderStats::frameIndex() {
    return counters().frame;
}

bool RenderStats::frameInProgress() {
    return counters().inFrame;
}

void RenderStats::beginFrame() {
    FrameCounters& c = counters();
    ++c.frame;
    c.inFrame = true;
    // Counting starts from zero here, while last keeps the previous frame's totals until endFrame
    // overwrites them.
    c.current = {};
}

void RenderStats::endFrame() {
    FrameCounters& c = counters();
    c.inFrame = false;
    c.last = c.current;
}

void RenderStats::reset() {
    counters() = {};
}

}  // namespace engine
