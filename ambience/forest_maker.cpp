/*
 * Plants trees on a staggered grid centred on this object. start() scales the ground, then for
 * each cell draws whether to plant, draws the tree's size and tilt, and asks groundAt() for the
 * standing point, which may refuse the cell. Accepted cells get a copy of the template, and the
 * copies are merged at the end if a chunk size is set. The order of the random draws fixes the
 * forest, so adding, removing or moving a draw changes every seeded layout.
 */
#include "ambience/forest_maker.h"

#include <vector>

#include "ambience/object_copy.h"
#include "engine/core/field_traits.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/physics/terrain_collider.h"

namespace ambience {
namespace {

// Uniform on [min, max], both ends included.
float drawInclusive(engine::Random& random, float min, float max) {
    // The divisor is 2^32 - 1, so the largest 32-bit draw gives exactly 1 and max can be reached.
    // A float could not hold that number exactly, hence the double.
    const double unit = static_cast<double>(random.next()) / 4294967295.0;
    return min + static_cast<float>(unit * static_cast<double>(max - min));
}

}  // namespace

engine::Vector3 forestCell(int i, int j, float d) {
    // For negative odd j the remainder is -1, so the test is against 0 and not 1. With d = 2, cell
    // (1, -1) lies at x = 4 + 2 = 6 and z = -3.732.
    const int shifted = j % 2 != 0 ? 1 : 0;
    return {2.0f * d * static_cast<float>(i) + d * static_cast<float>(shifted), 0.0f,
            ForestMaker::kRowSpacing * d * static_cast<float>(j)};
}

engine::Vector3 forestGroundScale(int amount) {
    // An amount of 10 gives a scale of 100 along x and 93.3 along z; the height stays 1.
    const float a = static_cast<float>(amount);
    return {10.0f * a, 1.0f, 5.0f * a * ForestMaker::kRowSpacing};
}

std::optional<engine::Vector3> ForestMaker::groundAt(const engine::Vector3& gridPoint) const {
    // Without layers no ray is cast, and the clearance and lowest ground have no effect.
    if (m_groundLayers == 0) {
        return gridPoint;
    }
    // High above anything in the world, so the first hit is the top surface.
    constexpr float kProbeHeight = 5000.0f;
    const engine::Vector3 down{0.0f, -1.0f, 0.0f};
    // The centre comes first because its hit becomes the tree's position; the four points around
    // it can only veto the cell.
    const engine::Vector3 around[] = {{0.0f, 0.0f, 0.0f},
                                      {m_clearance, 0.0f, 0.0f},
                                      {-m_clearance, 0.0f, 0.0f},
                                      {0.0f, 0.0f, m_clearance},
                                      {0.0f, 0.0f, -m_clearance}};
    std::optional<engine::Vector3> ground;
    for (const engine::Vector3& offset : around) {
        // With no clearance the other four rays would repeat the centre one, so a single hit is
        // enough.
        if (m_clearance <= 0.0f && ground) {
            break;
        }
        const engine::Vector3 from = gridPoint + offset + engine::Vector3{0.0f, kProbeHeight, 0.0f};
        engine::RaycastHit hit;
        // The ray runs from 5000 above the grid point to 5000 below it. One miss, one hit on
        // something other than terrain or one point that is too low empties the cell.
        if (!engine::Physics::raycast(from, down, 2.0f * kProbeHeight,
                                      static_cast<uint32_t>(m_groundLayers), &hit) ||
            dynamic_cast<engine::TerrainCollider*>(hit.collider) == nullptr ||
            hit.point.y < m_lowestGround) {
            return std::nullopt;
        }
        if (!ground) {
            ground = hit.point;
        }
    }
    return ground;
}

void ForestMaker::start() {
    if (!m_treeTemplate) {
        return;
    }
    if (m_ground) {
        m_ground->transform().setLocalScale(forestGroundScale(m_amount));
    }
    const engine::Vector3 origin = transform().position();
    engine::Random& random = engine::Random::shared();
    std::vector<engine::GameObject*> planted;
    // A negative size plants nothing (-1 / 2 truncates to 0, which would still plant the
    // centre cell).
    const int h = m_amount >= 0 ? m_amount / 2 : -1;
    // Amounts 4 and 5 both give h = 2, so i and j run from -2 to 2, which is 25 cells.
    for (int i = -h; i <= h; ++i) {
        for (int j = -h; j <= h; ++j) {
            if (drawInclusive(random, 0.0f, 1.0f) > kPlantChance) {
                continue;
            }
            // Every planted cell takes its four draws, ground or not, so the forest around a
            // road is the one it would be without it.
            const float s = drawInclusive(random, 1.0f, 1.5f);
            const float x = drawInclusive(random, -10.0f, 10.0f);
            const float y = drawInclusive(random, -180.0f, 180.0f);
            const float z = drawInclusive(random, -10.0f, 10.0f);
            const std::optional<engine::Vector3> at =
                groundAt(origin + forestCell(i, j, m_radiusDistance));
            if (!at) {
                continue;
            }
            engine::GameObject* tree = copyScenery(*m_treeTemplate);
            // copyScenery() does not carry over the root's active flag, so a template hidden in
            // the scene still yields visible trees.
            tree->setActive(true);
            engine::Transform& t = tree->transform();
            t.setPosition(*at);
            // Replaces the template's own root scale, while the rotation below is added to the one
            // copied from it.
            t.setLocalScale({s, s, s});
            t.rotate(x, y, z);
            planted.push_back(tree);
        }
    }
    // Merging comes last because it reads the trees' final world transforms.
    if (m_chunkSize > 0.0f) {
        mergeScenery(planted, m_chunkSize);
    }
}

void ForestMaker::reflect(engine::Reflector& r) {
    r.field("m_treeTemplate", m_treeTemplate)
        .field("m_amount", m_amount)
        .field("m_ground", m_ground)
        .field("m_radiusDistance", m_radiusDistance)
        .field("m_groundLayers", m_groundLayers)
        .field("m_clearance", m_clearance)
        .field("m_lowestGround", m_lowestGround)
        .field("m_chunkSize", m_chunkSize);
}

}  // namespace ambience
