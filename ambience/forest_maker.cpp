#include "ambience/forest_maker.h"

#include "ambience/object_copy.h"
#include "engine/core/field_traits.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"

namespace ambience {
namespace {

// Uniform on [min, max], both ends included.
float drawInclusive(engine::Random& random, float min, float max) {
    const double unit = static_cast<double>(random.next()) / 4294967295.0;
    return min + static_cast<float>(unit * static_cast<double>(max - min));
}

}  // namespace

engine::Vector3 forestCell(int i, int j, float d) {
    const int shifted = j % 2 != 0 ? 1 : 0;
    return {2.0f * d * static_cast<float>(i) + d * static_cast<float>(shifted), 0.0f,
            ForestMaker::kRowSpacing * d * static_cast<float>(j)};
}

engine::Vector3 forestGroundScale(int amount) {
    const float a = static_cast<float>(amount);
    return {10.0f * a, 1.0f, 5.0f * a * ForestMaker::kRowSpacing};
}

void ForestMaker::start() {
    if (!m_treeTemplate) {
        return;
    }
    if (m_ground) {
        m_ground->transform().setLocalScale(forestGroundScale(m_amount));
    }
    engine::Random& random = engine::Random::shared();
    // A negative size plants nothing (-1 / 2 truncates to 0, which would still plant the
    // centre cell).
    const int h = m_amount >= 0 ? m_amount / 2 : -1;
    for (int i = -h; i <= h; ++i) {
        for (int j = -h; j <= h; ++j) {
            if (drawInclusive(random, 0.0f, 1.0f) > kPlantChance) {
                continue;
            }
            engine::GameObject* tree = copyScenery(*m_treeTemplate);
            tree->setActive(true);
            engine::Transform& t = tree->transform();
            t.setPosition(forestCell(i, j, m_radiusDistance));
            const float s = drawInclusive(random, 1.0f, 1.5f);
            t.setLocalScale({s, s, s});
            const float x = drawInclusive(random, -10.0f, 10.0f);
            const float y = drawInclusive(random, -180.0f, 180.0f);
            const float z = drawInclusive(random, -10.0f, 10.0f);
            t.rotate(x, y, z);
        }
    }
}

void ForestMaker::reflect(engine::Reflector& r) {
    r.field("m_treeTemplate", m_treeTemplate)
        .field("m_amount", m_amount)
        .field("m_ground", m_ground)
        .field("m_radiusDistance", m_radiusDistance);
}

}  // namespace ambience
