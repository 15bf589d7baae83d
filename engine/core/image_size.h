#pragma once

namespace engine {

// A width and height in pixels.
struct ImageSize {
    int width = 0;
    int height = 0;
    bool operator==(const ImageSize&) const = default;
};

// The size to make when `width` x `height` passes `limit` on either side: both sides scale by
// the same factor so the shape is kept (the longer side becomes `limit`, neither falls below 1).
// Sizes within the limit, or any size when `limit` is 0 or less, come back as they are.
ImageSize fitWithinLimit(int width, int height, int limit);

}  // namespace engine
