#pragma once

#include <cstdint>

#include "engine/core/layer_mask.h"
#include "engine/math/math.h"

namespace engine {

class Collider2D;

// Point queries against 2D colliders, for clicks on 2D objects.
class Physics2D {
public:
    // The top-most enabled collider on a layer in `layerMask` holding the point: the one nearest
    // a camera looking along +z (smallest world z), the latest created on a tie. Null if none.
    static Collider2D* overlapPoint(const Vector2& point,
                                    uint32_t layerMask = LayerMask::kEverything);
};

}  // namespace engine
