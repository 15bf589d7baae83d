#pragma once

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

    void start() override;
    void reflect(engine::Reflector& r) override;
};

// Where the tree of grid cell (i, j) stands for spacing d; odd rows are shifted by d along x.
engine::Vector3 forestCell(int i, int j, float d);
// The ground's scale for a grid of `amount`.
engine::Vector3 forestGroundScale(int amount);

}  // namespace ambience
