#pragma once

#include <memory>
#include <vector>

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
};

// Runs frames: posted tasks and input, physics, the game's hooks, rendering, then the frame's
// end (end-of-frame routines, store commit, destroys, scene switch).
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    World& world() { return *world_; }
    // Systems run in the order added; the engine does not own them.
    void addSystem(FrameSystem* system);
    void removeSystem(FrameSystem* system);
    // Runs one frame of `requestedDt` seconds; frames longer than Time::kMaxFrameSeconds count
    // as that long.
    void frame(double requestedDt);

private:
    std::unique_ptr<World> world_;
    std::vector<FrameSystem*> systems_;
};

}  // namespace engine
