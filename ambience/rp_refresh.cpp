/*
 * Drives the probe from a single frame-counting routine, begun by start and begun anew by each
 * later enable. The started_ flag tells the first enable from those that follow.
 */
#include "ambience/rp_refresh.h"

#include "engine/core/field_traits.h"

namespace ambience {

void RPRefresh::start() {
    started_ = true;
    startRoutine(RefreshLoopRoutine());
}

void RPRefresh::onEnable() {
    // The first enable comes before start, which begins the loop itself.
    if (started_) {
        // Clears any loop still held, so two can never count side by side and render the probe too
        // often.
        stopAllRoutines();
        startRoutine(RefreshLoopRoutine());
    }
}

engine::Routine RPRefresh::RefreshLoopRoutine() {
    int count = 0;
    for (;;) {
        // Waits before counting, so with frameCount 3 the probe renders on the third, sixth and
        // ninth resumed frames.
        co_await engine::nextFrame();
        ++count;
        if (count >= frameCount) {
            if (reflectionProbe) {
                reflectionProbe->renderProbe();
            }
            count = 0;
        }
    }
}

void RPRefresh::reflect(engine::Reflector& r) {
    r.field("reflectionProbe", reflectionProbe).field("frameCount", frameCount);
}

}  // namespace ambience
