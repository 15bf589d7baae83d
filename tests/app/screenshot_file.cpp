/*
 * Decodes a picture file into RGB bytes and measures how far two such pictures differ. The
 * decoder's buffer is copied into a vector and freed at once, so callers own plain data.
 * STB_IMAGE_IMPLEMENTATION must be defined in just one source file of a program, or the linker
 * finds the functions twice.
 */
#include "screenshot_file.h"

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>

namespace testing_support {

Screenshot loadScreenshot(const std::filesystem::path& file) {
    Screenshot shot;
    int channels = 0;
    // The final 3 forces three channels whatever the file holds; channels receives the file's own
    // count and is not used.
    unsigned char* data = stbi_load(file.c_str(), &shot.width, &shot.height, &channels, 3);
    if (data == nullptr) {
        return {};
    }
    shot.rgb.assign(data, data + static_cast<size_t>(shot.width) * shot.height * 3);
    stbi_image_free(data);
    return shot;
}

ScreenshotDiff compareScreenshots(const Screenshot& a, const Screenshot& b, int tolerance) {
    ScreenshotDiff diff;
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) {
        diff.pixels = static_cast<size_t>(std::max(a.width * a.height, b.width * b.height));
        diff.largest = 255;
        return diff;
    }
    for (size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) {
            worst = std::max(worst, std::abs(int{a.rgb[i + c]} - int{b.rgb[i + c]}));
        }
        diff.largest = std::max(diff.largest, worst);
        // Each pixel counts once, by its worst channel. With tolerance 2, {10, 20, 30} against
        // {12, 20, 33} has a worst of 3 and counts; a blue of 32 would not, yet it would still
        // raise largest to 2.
        diff.pixels += worst > tolerance ? 1 : 0;
    }
    return diff;
}

}  // namespace testing_support
