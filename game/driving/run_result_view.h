#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/driving/run_result.h"
#include "game/driving/run_timer.h"

namespace game {

// The run's time on the driving HUD while it runs, and the finished run on the level-complete
// panel: its time, the level's best, the medal and whether it is a new best.
class RunResultView : public engine::Script {
    ENGINE_COMPONENT(RunResultView)
public:
    // The run's timer; when null, the RunTimer on this object.
    engine::Ref<RunTimer> timer;
    engine::Ref<engine::Text> timeText;
    engine::Ref<engine::Text> runTimeText;
    engine::Ref<engine::Text> bestTimeText;
    engine::Ref<engine::Text> medalText;
    engine::Ref<engine::Image> medalBadge;
    engine::Ref<engine::GameObject> newBest;

    void show(const RunResult& result);

    void update() override;
    void reflect(engine::Reflector& r) override;

private:
    RunTimer* runTimer() const;
    double shownSeconds_ = -1.0;
};

}  // namespace game
