/*
 * Turns run times and medals into what the player sees. update() rewrites the live label each time
 * the timer's seconds change, while show() fills the finished run's labels and badge from a
 * RunResult in one go. Each target is optional, so a panel without a badge still gets its texts.
 */
#include "game/driving/run_result_view.h"

#include "engine/core/field_traits.h"

namespace game {

RunTimer* RunResultView::runTimer() const {
    return timer ? timer.get() : getComponent<RunTimer>();
}

void RunResultView::update() {
    const RunTimer* t = runTimer();
    if (t == nullptr || !timeText) {
        return;
    }
    // Hundredths change at most every frame; the text is only rebuilt when they may have.
    if (t->seconds() != shownSeconds_) {
        // The initial -1 differs from a fresh timer's 0, so the first update writes "0:00.00".
        shownSeconds_ = t->seconds();
        timeText->text = formatRunTime(shownSeconds_);
    }
}

void RunResultView::show(const RunResult& result) {
    if (runTimeText) {
        // Dividing by 1000.0 keeps the fraction: 11180 ms reads "Time 0:11.18".
        runTimeText->text = "Time " + formatRunTime(result.timeMs / 1000.0);
    }
    if (bestTimeText) {
        bestTimeText->text = "Best " + formatRunTime(result.bestMs / 1000.0);
    }
    if (medalText) {
        medalText->text = medalName(result.medal);
    }
    if (medalBadge) {
        medalBadge->color = medalColour(result.medal);
    }
    if (newBest) {
        newBest->setActive(result.newBest);
    }
}

void RunResultView::reflect(engine::Reflector& r) {
    r.field("timer", timer)
        .field("timeText", timeText)
        .field("runTimeText", runTimeText)
        .field("bestTimeText", bestTimeText)
        .field("medalText", medalText)
        .field("medalBadge", medalBadge)
        .field("newBest", newBest);
}

}  // namespace game
