#pragma once

#include <memory>
#include <vector>

#include "engine/core/context.h"
#include "engine/core/world.h"

namespace engine {

// A piece of the engine that takes part in every frame (input, physics, rendering, the store).
class FrameSystem {
public:
    virtual ~FrameSystem() = default;
    virtual void beginFrame() {}
    // `dt`: the frame's unscaled length as the game clock counted it (long frames clamped).
    virtual void physics(double /*dt*/) {}
    virtual void render() {}
    // After end-of-frame routines, before deferred destroys and the scene switch.
    virtual void endFrame() {}
    // The app left for the background (after the game heard of it) and came back (before the
    // game hears of it).
    virtual void enterBackground() {}
    virtual void enterForeground() {}
};

// Runs frames: posted tasks and input, physics, the game's hooks, rendering, then the frame's
// end (end-of-frame routines, store commit, destroys, scene switch); in the background it runs
// none of it (see Lifecycle). Owns the context every
// engine facade (Time, Screen, RenderSettings, SceneManager...) reads, taking over what was set
// before it existed; the next engine after this one starts from defaults.
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    World& world() { return *world_; }
    Context& context() { return *context_; }
    // Systems run in the order added; the engine does not own them.
    void addSystem(FrameSystem* system);
    void removeSystem(FrameSystem* system);
    // Runs one frame of `requestedDt` seconds; frames longer than Time::kMaxFrameSeconds count
    // as that long. Does nothing while the app is in the background.
    void frame(double requestedDt);

private:
    // Declared first: the world's objects go before the state they read.
    std::unique_ptr<Context> context_;
    Context* previous_ = nullptr;
    std::unique_ptr<World> world_;
    std::vector<FrameSystem*> systems_;
};

}  // namespace engine
