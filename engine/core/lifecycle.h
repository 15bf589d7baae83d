#pragma once

#include <functional>

#include "engine/core/context.h"
#include "engine/core/context_event.h"

namespace engine {

// Whether the app is in front of the player, held by the engine's context.
struct LifecycleState {
    bool background = false;
    // Set by the engine: stops or resumes its frame and its systems.
    std::function<void(bool background)> handler;
};

// The app leaving for the background (a call, the home button, a minimised window) and coming
// back. While it is away the engine runs no frame: no physics, no clocks, no delayed calls or
// routines, no scene loading and no drawing. The back ends (the SDL window, the script player)
// report the changes; a repeated report changes nothing.
class Lifecycle {
public:
    // Raised on the way out, before the engine stops its systems, so what the game writes then
    // is still saved.
    static constexpr ContextEvent<Lifecycle, 0> onBackground{};
    // Raised on the way back, once the engine's systems run again.
    static constexpr ContextEvent<Lifecycle, 1> onForeground{};

    static bool inBackground() { return state().background; }
    static void enterBackground();
    static void enterForeground();
    // The engine's use.
    static void setHandler(std::function<void(bool background)> handler);

private:
    static void change(bool background);
    static LifecycleState& state() { return Context::current().state<LifecycleState>(); }
};

}  // namespace engine
