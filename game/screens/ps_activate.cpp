/*
 * Checks the sign-in state once at scene start, asks for a sign-in only when there is none, and
 * logs the outcome.
 */
#include "game/screens/ps_activate.h"

#include <string>

#include "engine/core/log.h"
#include "platform/social/game_services.h"

namespace game {

void PSActivate::start() {
    platform::GameServices& services = platform::GameServices::instance();
    engine::Log::info(std::string("IsSignIn ") + (services.isSignedIn() ? "True" : "False"));
    if (services.isSignedIn()) {
        return;
    }
    engine::Log::info("in SignIN");
    // The callback captures nothing, so it does not depend on this component still existing.
    services.authenticate([](bool ok) {
        engine::Log::info(std::string("Authenticated ") + (ok ? "True" : "False"));
    });
}

}  // namespace game
