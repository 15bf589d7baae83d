/*
 * Makes a context current for the engine's lifetime and drives each frame through fixed phases. A
 * phase finishes for every system, in the order they were added, before the next begins, with the
 * world's hooks running between physics and rendering.
 */
#include "engine/core/engine.h"

#include <algorithm>

#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"

namespace engine {

// The context is made current before the World is built, so state the World's constructor asks for
// lands in this engine's context.
Engine::Engine()
    : context_(Context::takeStandby()),
      previous_(Context::makeCurrent(context_.get())),
      world_(std::make_unique<World>()) {
    MainThread::bindToCurrentThread();
    Lifecycle::setHandler([this](bool background) {
        for (FrameSystem* s : systems_) {
            if (background) {
                s->enterBackground();
            } else {
                s->enterForeground();
            }
        }
    });
}

Engine::~Engine() {
    SceneManager::reset();
    world_.reset();
    // Torn down while still current, so what its state releases finds the rest of it.
    context_.reset();
    Context::makeCurrent(previous_);
}

void Engine::addSystem(FrameSystem* system) {
    systems_.push_back(system);
}

void Engine::removeSystem(FrameSystem* system) {
    std::erase(systems_, system);
}

void Engine::frame(double requestedDt) {
    // Returning before the clock advances means background time is not counted and posted tasks
    // stay queued.
    if (Lifecycle::inBackground()) {
        return;
    }
    // Every system below sees the frame as the clock counted it, long frames clamped.
    const double dt = Time::advance(requestedDt);
    Log::setFrame(Time::frameCount());

    MainThread::runPending();
    SceneManager::poll();
    for (FrameSystem* s : systems_) {
        s->beginFrame();
    }
    for (FrameSystem* s : systems_) {
        s->physics(dt);
    }

    World& w = *world_;
    w.runStarts();
    w.runUpdates();
    w.runDelayedCalls();
    w.runRoutines();
    w.runLateUpdates();

    for (FrameSystem* s : systems_) {
        s->render();
    }

    w.runEndOfFrameRoutines();
    for (FrameSystem* s : systems_) {
        s->endFrame();
    }
    // Destroys wait until rendering and endFrame() are over, and the scene switch comes after
    // them.
    w.flushDestroys();
    SceneManager::activatePending();
}

}  // namespace engine
