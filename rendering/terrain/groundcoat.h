#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/scene/terrain.h"
#include "rendering/terrain/alpha_painter.h"
#include "rendering/terrain/groundcoat_records.h"

namespace Groundcoat {

// Paints a terrain from its shape: rock on steep and high ground, grass between the lake's bank
// and a top altitude, sand under water and on the bank, snow up high, each group's textures
// mixed by noise; and sets the lake's water surface over the terrain.
class Groundcoat : public engine::Script {
    ENGINE_COMPONENT(Groundcoat)
public:
    static constexpr const char* kMissingTexture = "Texture Doesn't Exist";
    static constexpr int kLiveLimit = 256;
    static constexpr int kExtendedLiveLimit = 1024;

    engine::Ref<engine::Terrain> terrain;
    Water water;
    SurfaceLayers surfaceLayers;
    UI ui;
    bool livePreview = false;
    std::shared_ptr<engine::TerrainData> terrainData;
    std::vector<std::vector<std::string>> splatTextureIndex;
    float lastUpdate = -1.0f;
    int32_t updateInterval = 100;
    int32_t previewRes = 16;
    int32_t oldRes = 0;
    bool lowRes = false;
    // Lets live regeneration repaint alpha maps of up to 1024² (the parallel painter keeps that
    // within a frame on a phone's cores); off keeps the 256² limit.
    bool extendedLivePreview = false;
    // Paints once in the first frame, for scenes whose alpha map is past the live limit (the
    // driving terrain); off leaves painting to live regeneration alone.
    bool paintOnStart = false;

    ~Groundcoat() override;

    // Rebuilds the terrain layers from the groups, then the water and the whole alpha map.
    void runScript();
    void GenerateTexture();
    // The largest alpha map live regeneration repaints.
    int liveLimit() const { return extendedLivePreview ? kExtendedLiveLimit : kLiveLimit; }
    // Whether the painter and its buffers are kept for the next repaint (only for live preview).
    bool keepsPainter() const { return painter_ != nullptr || !map_.empty(); }

    void start() override;
    void update() override;
    void reflect(engine::Reflector& r) override;

private:
    void placeWater();

    std::unique_ptr<AlphaPainter> painter_;
    std::vector<float> map_;
};

// Registers Groundcoat, its viewpoint and the procedural ground textures for scene data.
void registerGroundcoatTypes();

}  // namespace Groundcoat
