#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

// Screenshots the game wrote, read back for pixel checks.
namespace testing_support {

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // rows top-down; empty when the file cannot be read
};

Screenshot loadScreenshot(const std::filesystem::path& file);

struct ScreenshotDiff {
    size_t pixels = 0;  // pixels where a channel differs by more than the tolerance
    int largest = 0;    // the largest difference of a channel, out of 255
};

// Two screenshots of one size; every pixel differs when the sizes do not match.
ScreenshotDiff compareScreenshots(const Screenshot& a, const Screenshot& b, int tolerance);

}  // namespace testing_support
