#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"

namespace engine {
class Texture;
}

namespace Groundcoat {

enum class TextureModes : int32_t { Perlin = 0, Fixed = 1 };

// One terrain texture layer and the rule that weighs it within its group.
struct SurfaceTexture {
    TextureModes TextureMode = TextureModes::Perlin;
    engine::Vector2 textureTileSize{1.0f, 1.0f};
    std::shared_ptr<engine::Texture> Texture;
    std::shared_ptr<engine::Texture> NormalMap;
    float minHeight = -1.0f;
    float maxHeight = -1.0f;
    float minEdgeWidth = 0.0f;
    float maxEdgeWidth = 0.0f;
    float PerlinScale = 1.0f;
    int32_t PerlinLayer = 0;
    float TextureOpacity = 1.0f;
    bool layerPreviewOff = false;
    bool minHeightOn = false;
    bool maxHeightOn = false;
};

struct RockLayer {
    std::vector<SurfaceTexture> SurfaceTextures;
    int32_t PerlinContrast = 1;
    float rockTerrainAngleLower = 15.0f;
    float rockTerrainAngleUpper = 65.0f;
};

struct GrassLayer {
    std::vector<SurfaceTexture> SurfaceTextures;
    int32_t PerlinContrast = 1;
    float grassMaxAltitude = 900.0f;
    float grassBoundaryHeight = 100.0f;
};

struct SandLayer {
    std::vector<SurfaceTexture> SurfaceTextures;
    int32_t PerlinContrast = 1;
};

struct SnowLayer {
    std::vector<SurfaceTexture> SurfaceTextures;
    int32_t PerlinContrast = 1;
    float snowLevel = 1400.0f;
    float snowBoundaryHeight = 300.0f;
    float snowMaxAngleUpper = 85.0f;
    float snowMaxAngleLower = 65.0f;
};

// The four groups; this order (rock, grass, sand, snow) is the order of the weight ranges and
// of the terrain layers.
struct SurfaceLayers {
    RockLayer Rock;
    GrassLayer Grass;
    SandLayer Sand;
    SnowLayer Snow;
};

struct Water {
    engine::Ref<engine::Transform> waterTransform;
    float waterLevel = 100.0f;
    float waterBankHeight = 30.0f;
    engine::Vector2 waterObjectScale{1.0f, 1.0f};
    engine::Vector2 waterPositionOffset{0.0f, 0.0f};
};

// Editor-side values kept with the component.
struct UI {
    int32_t tab = 0;
    int32_t subTab = 0;
    std::array<int32_t, 4> textureIndex{};
    std::array<bool, 4> perlinMapApplyLimits{};
};

}  // namespace Groundcoat
