#pragma once

#include <string>
#include <vector>

namespace engine {

// One named level of rendering quality.
struct QualityLevel {
    std::string name;
    // Point lights shaded per pixel on one draw (at most 4).
    int pixelLightCount = 2;
    bool shadows = true;
    // Shadows are drawn within this distance of the main camera; 0 turns them off.
    float shadowDistance = 40.0f;
    int shadowResolution = 1024;
    // Multiplies the distance at which terrain detail drops (larger keeps detail further).
    float lodBias = 1.0f;
};

// The quality levels and the one in use. Setting a value changes the running settings until the
// next setQualityLevel.
class QualitySettings {
public:
    static std::vector<std::string> names();
    static const std::vector<QualityLevel>& levels();
    static void setLevels(std::vector<QualityLevel> levels);
    static int qualityLevel();
    // Out-of-range indices are clamped.
    static void setQualityLevel(int index);

    static int pixelLightCount();
    static void setPixelLightCount(int count);
    static bool shadows();
    static void setShadows(bool on);
    static float shadowDistance();
    static void setShadowDistance(float distance);
    // The level's resolution, at most what the current device holds (GLES 3.0 promises only
    // 2048 a side), so a level or a setting asking for 4096 gets the largest map it can have.
    static int shadowResolution();
    // 16 to 4096; kept as asked, so a larger device later gets the larger map.
    static void setShadowResolution(int resolution);
    static int maxShadowResolution();
    static float lodBias();
    static void setLodBias(float bias);

    // The built-in levels, at the default level.
    static void reset();
};

}  // namespace engine
