/*
 * Passes on real changes between background and foreground, to the game's listeners and to the
 * engine's handler, in mirrored order.
 */
#include "engine/core/lifecycle.h"

#include "engine/core/log.h"

namespace engine {

void Lifecycle::enterBackground() {
    change(true);
}

void Lifecycle::enterForeground() {
    change(false);
}

void Lifecycle::setHandler(std::function<void(bool background)> handler) {
    state().handler = std::move(handler);
}

void Lifecycle::change(bool background) {
    LifecycleState& s = state();
    if (s.background == background) {
        return;
    }
    Log::engineInfo(background ? "entered background: the game is stopped"
                               : "entered foreground: the game runs again");
    // Listeners of onBackground still read inBackground() as false. On return the flag is cleared
    // and the handler has run before onForeground is raised.
    if (background) {
        onBackground.raise();
        s.background = true;
        if (s.handler) {
            s.handler(true);
        }
    } else {
        s.background = false;
        if (s.handler) {
            s.handler(false);
        }
        onForeground.raise();
    }
}

}  // namespace engine
