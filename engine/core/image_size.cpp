#include "engine/core/image_size.h"

#include <algorithm>
#include <cstdint>

namespace engine {

ImageSize fitWithinLimit(int width, int height, int limit) {
    if (limit <= 0 || (width <= limit && height <= limit)) {
        return {width, height};
    }
    // Integer steps, so the longer side lands exactly on the limit.
    const int64_t longest = std::max(width, height);
    const auto side = [&](int v) {
        return static_cast<int>(std::clamp<int64_t>(int64_t{v} * limit / longest, 1, limit));
    };
    return {side(width), side(height)};
}

}  // namespace engine
