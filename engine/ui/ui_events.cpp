/*
 * Turns a frame's mouse and touch input into presses, drags, releases and clicks on controls. The
 * input is first listed as steps, then handled in order. A map kept between frames remembers which
 * control each pointer pressed, so drags and the release go to that control even after the pointer
 * has left it. Hit tests use a captured layout that is dropped whenever a reaction may have
 * changed the interface.
 */
#include "engine/ui/ui_events.h"

#include "engine/core/context.h"

#include <exception>
#include <map>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/input/input.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_frame.h"

namespace engine {
namespace {

// Shares the map with finger ids, so it must differ from all of them.
constexpr int kMousePointer = -1;

// What persists between frames of pointer handling.
struct EventState {
    // What each pointer (touch finger id, or the mouse) is holding down.
    std::map<int, Ref<Selectable>> pressed;
};

EventState& state() {
    return Context::current().state<EventState>();
}

// Release and Cancel both let go of the control, but only Release can click.
enum class Step { Press, Drag, Release, Cancel };

// One thing a pointer did this frame, in the order it is handled.
struct PointerStep {
    int pointer;
    Step step;
    Vector2 position;
};

std::vector<PointerStep> framePointerSteps() {
    std::vector<PointerStep> steps;
    const Vector2 mouse = Input::mousePosition();
    if (Input::getMouseButtonDown(0)) {
        steps.push_back({kMousePointer, Step::Press, mouse});
    }
    // Also true in the frames of the press and the release, so a quick tap yields press, drag and
    // release in one frame, and the control sees the final position before it is let go.
    if (Input::getMouseButton(0) || Input::getMouseButtonUp(0)) {
        steps.push_back({kMousePointer, Step::Drag, mouse});
    }
    if (Input::getMouseButtonUp(0)) {
        steps.push_back({kMousePointer, Step::Release, mouse});
    }
    for (int i = 0; i < Input::touchCount(); ++i) {
        const Touch t = Input::getTouch(i);
        switch (t.phase) {
            case TouchPhase::Began:
                steps.push_back({t.fingerId, Step::Press, t.position});
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                steps.push_back({t.fingerId, Step::Drag, t.position});
                break;
            case TouchPhase::Ended:
                steps.push_back({t.fingerId, Step::Drag, t.position});
                steps.push_back({t.fingerId, Step::Release, t.position});
                break;
            case TouchPhase::Canceled:
                steps.push_back({t.fingerId, Step::Cancel, t.position});
                break;
        }
    }
    return steps;
}

bool usable(const Selectable* s) {
    return s != nullptr && s->isActiveAndEnabled() && s->interactable();
}

// Runs a control's reaction so a throwing handler costs only its own step.
template <class F>
void guarded(Selectable& s, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::engineError(std::string(s.typeName()) + " on \"" + s.gameObject().name() +
                         "\" failed in " + what + ": " + e.what());
    }
}

}  // namespace

void UiEvents::processFrame() {
    EventState& st = state();
    const std::vector<PointerStep> steps = framePointerSteps();
    // An idle frame ends here without capturing a layout.
    if (steps.empty()) {
        return;
    }
    // Reactions change the interface, so the layout is captured again after each one.
    std::optional<UiFrame> frame;
    auto layout = [&]() -> const UiFrame& {
        if (!frame) {
            frame = UiFrame::capture();
        }
        return *frame;
    };
    auto pressTargetAt = [&](Vector2 p) -> Selectable* {
        const UiNode* hit = layout().raycast(p);
        return hit != nullptr ? uiPressTarget(*hit->object) : nullptr;
    };

    for (const PointerStep& step : steps) {
        auto held = st.pressed.find(step.pointer);
        Selectable* holding = held != st.pressed.end() ? held->second.get() : nullptr;
        switch (step.step) {
            case Step::Press: {
                // A pointer pressing again while it still holds a control lets go of that one
                // first, so it is not left held.
                if (holding != nullptr) {
                    holding->pointerUp();
                }
                st.pressed.erase(step.pointer);
                Selectable* target = pressTargetAt(step.position);
                if (usable(target)) {
                    // Recorded before the handler runs, so the release still reaches the control
                    // if the handler throws. An unusable target is not recorded, and the rest of
                    // that gesture does nothing.
                    st.pressed[step.pointer] = target;
                    guarded(*target, "a press", [&] { target->pointerDown(step.position); });
                    frame.reset();
                }
                break;
            }
            case Step::Drag:
                // A control disabled while held gets no drags but stays in the map, so its release
                // still arrives.
                if (usable(holding)) {
                    guarded(*holding, "a drag", [&] { holding->pointerDrag(step.position); });
                    frame.reset();
                }
                break;
            case Step::Release:
            case Step::Cancel: {
                st.pressed.erase(step.pointer);
                if (holding == nullptr) {
                    break;
                }
                // Letting go may destroy the control, so the reference is tested before the
                // pointer is used again.
                Ref<Selectable> alive(holding);
                holding->pointerUp();
                // A click needs the release to land on the control that was pressed. Sliding off a
                // button and letgo there gives no click; sliding back on first does. The hit test
                // comes last, as it may have to capture a layout.
                if (step.step == Step::Release && alive && usable(holding) &&
                    pressTargetAt(step.position) == holding) {
                    guarded(*holding, "a click", [&] { holding->click(); });
                    frame.reset();
                }
                break;
            }
        }
    }
}

}  // namespace engine
