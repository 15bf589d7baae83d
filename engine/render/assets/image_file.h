#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// Writes RGBA8 pixels, rows top-down (as RenderDevice::readScreen gives them), as a PNG file.
// False with `error` naming the file when the size does not match or the file cannot be written.
bool writePng(const std::filesystem::path& path, int width, int height,
              const std::vector<uint8_t>& rgbaTopDown, std::string* error);

}  // namespace engine
