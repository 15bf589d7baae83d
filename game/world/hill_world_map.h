#pragma once

#include <optional>
#include <string>

#include "engine/core/component.h"
#include "game/world/hill_world.h"

namespace game {

// The driving world's plan at run time: the layout its terrain and roads were generated from,
// read when the world is created, for components that ask where the roads and the lake are.
class HillWorldMap : public engine::Script {
    ENGINE_COMPONENT(HillWorldMap)
public:
    // Asset name of the layout, as the world's generators are given it.
    std::string layout;

    void awake() override;

    // Null when the layout could not be read (the error is logged once).
    const HillWorldLayout* plan() const { return plan_ ? &*plan_ : nullptr; }

    // The first live map of the current world, or null.
    static HillWorldMap* inScene();

    void reflect(engine::Reflector& r) override;

private:
    std::optional<HillWorldLayout> plan_;
};

}  // namespace game
