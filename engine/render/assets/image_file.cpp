/*
 * Checks the pixel buffer's size, encodes it as PNG in memory through stb_image_write's callback,
 * then writes the bytes to disk. Each failure returns false, with a message that starts with the
 * path if the caller passed an error string.
 */
#include "engine/render/assets/image_file.h"

#include <fstream>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace engine {

namespace {

// The encoder may deliver its output in several pieces, so each is added at the end; `context` is
// the vector given to stbi_write_png_to_func.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

bool fail(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
    return false;
}

}  // namespace

bool writePng(const std::filesystem::path& path, int width, int height,
              const std::vector<uint8_t>& rgbaTopDown, std::string* error) {
    // Signs are tested before the casts, which would turn a negative side into a huge one. A 2x3
    // image needs 2 * 3 * 4 = 24 bytes.
    if (width <= 0 || height <= 0 ||
        rgbaTopDown.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        return fail(error, path.string() + ": " + std::to_string(rgbaTopDown.size()) +
                               " bytes are not RGBA8 of " + std::to_string(width) + "x" +
                               std::to_string(height));
    }
    // Encoded in memory so the file is written through the path as given (any characters).
    std::vector<uint8_t> png;
    if (stbi_write_png_to_func(appendBytes, &png, width, height, 4, rgbaTopDown.data(),
                               width * 4) == 0) {
        return fail(error, path.string() + ": PNG encoding failed");
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return fail(error, path.string() + ": cannot open for writing");
    }
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Closing flushes what is still buffered, so a full disk may show only now; the test has to
    // come after it.
    file.close();
    if (!file) {
        return fail(error, path.string() + ": write failed");
    }
    return true;
}

}  // namespace engine
