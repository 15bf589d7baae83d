#pragma once

#include <optional>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"

namespace ambience {

// Plants a random forest of tree copies on a staggered grid once, at start, and scales the
// ground to fit. Draws come from the engine's seeded generator, so a seeded run plants the same
// forest every time.
class ForestMaker : public engine::Script {
    ENGINE_COMPONENT(ForestMaker)
public:
    static constexpr float kRowSpacing = 1.866f;
    static constexpr float kPlantChance = 0.5f;

    // Copied for every planted cell; none leaves the scene as it is.
    engine::Ref<engine::GameObject> m_treeTemplate;
    int m_amount = 0;
    engine::Ref<engine::GameObject> m_ground;
    // Grid spacing, in world units.
    float m_radiusDistance = 1.0f;

    // Scene dressing beyond the bare grid, all off by default. The grid is laid out around this
    // object's own position (the world origin for an object there).
    // Layers searched straight down for the ground each tree stands on; 0 keeps the grid's
    // height. A cell whose ground (or any point `m_clearance` around it) is not a terrain, such
    // as a road or a prop, or lies below `m_lowestGround`, is left empty.
    int m_groundLayers = 0;
    float m_clearance = 0.0f;
    float m_lowestGround = -1.0e9f;
    // Above 0: the planted trees' meshes are merged per material into squares of this size, so
    // a large forest costs a few draws; the copies stay, their own renderers disabled.
    float m_chunkSize = 0.0f;

    void start() override;
    void reflect(engine::Reflector& r) override;

private:
    // Where a tree planted at the grid point stands, or nothing to leave the cell empty.
    std::optional<engine::Vector3> groundAt(const engine::Vector3& gridPoint) const;
};

// Where the tree of grid cell (i, j) stands for spacing d; odd rows are shifted by d along x.
engine::Vector3 forestCell(int i, int j, float d);
// The ground's scale for a grid of `amount`.
engine::Vector3 forestGroundScale(int amount);

}  // namespace ambience
