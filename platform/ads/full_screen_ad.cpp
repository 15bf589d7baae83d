/*
 * Puts a full-screen ad on the overlay and reports once how it ended. The Close button and, in
 * headless runs, a timer for the simulated viewer share one Playing object and both lead to
 * finish(), where the first to arrive decides the outcome.
 */
#include "platform/ads/full_screen_ad.h"

#include <memory>

#include "engine/core/time.h"
#include "platform/ads/ad_overlay.h"

namespace platform {
namespace {

struct Playing {
    engine::Ref<engine::GameObject> overlay;
    std::function<void(AdOutcome)> ended;
    double startedAt = 0.0;
    bool done = false;

    void finish(AdOutcome outcome) {
        if (done) {
            return;
        }
        // Set before anything else so that a later Close or timer returns early. The callback is
        // moved to a local, which frees its captures on return even if a timer still holds this
        // object; it must not be empty, since calling an empty std::function throws.
        done = true;
        AdOverlay::remove(overlay);
        AdsSimulation::log(std::string("ads simulation: full-screen ad ended: ") +
                           adOutcomeName(outcome));
        auto cb = std::move(ended);
        cb(outcome);
    }
};

}  // namespace

const char* adOutcomeName(AdOutcome outcome) {
    switch (outcome) {
        case AdOutcome::Watched:
            return "watched";
        case AdOutcome::Skipped:
            return "skipped";
        case AdOutcome::ClosedEarly:
            return "closed early";
    }
    return "?";
}

void playFullScreenAd(const std::string& label, const AdBehaviour& behaviour,
                      std::function<void(AdOutcome)> ended) {
    auto p = std::make_shared<Playing>();
    p->ended = std::move(ended);
    p->startedAt = engine::Time::unscaledTimeAsDouble();
    AdsSimulation& sim = AdsSimulation::instance();
    const double length = sim.config().adSeconds;
    p->overlay = AdOverlay::fullScreen(label, [p, length] {
        // With adSeconds at 3, Close after 2 seconds gives ClosedEarly and after 4 seconds
        // Watched.
        const bool all = engine::Time::unscaledTimeAsDouble() - p->startedAt >= length;
        p->finish(all ? AdOutcome::Watched : AdOutcome::ClosedEarly);
    });
    // In a window no timer is set: the configured viewer is ignored and the ad stays until Close.
    if (!AdsSimulation::headless()) {
        return;
    }
    switch (behaviour.viewer) {
        case AdViewer::WatchToEnd:
            sim.after(length, [p] { p->finish(AdOutcome::Watched); });
            break;
        case AdViewer::Skip:
            sim.after(sim.config().leaveSeconds, [p] { p->finish(AdOutcome::Skipped); });
            break;
        case AdViewer::CloseEarly:
            sim.after(sim.config().leaveSeconds, [p] { p->finish(AdOutcome::ClosedEarly); });
            break;
    }
}

}  // namespace platform
