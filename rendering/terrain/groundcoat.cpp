/*
 * Turns the textures listed for four ground groups into terrain layers, then paints the terrain's
 * alpha map with their weights and fits the water surface over it. A full run goes from runScript,
 * which builds and numbers the layers, to GenerateTexture, which places the water, paints and
 * hands the weights to the terrain data. It is started once by start or repeatedly by update,
 * depending on the flags.
 */
#include "rendering/terrain/groundcoat.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "rendering/terrain/ground_textures.h"
#include "rendering/terrain/groundcoat_fields.h"
#include "rendering/terrain/groundcoat_viewpoint.h"

namespace Groundcoat {

Groundcoat::~Groundcoat() = default;

void Groundcoat::runScript() {
    if (!terrain) {
        return;
    }
    // The group order here decides the layer numbers.
    const std::vector<SurfaceTexture>* lists[4] = {
        &surfaceLayers.Rock.SurfaceTextures, &surfaceLayers.Grass.SurfaceTextures,
        &surfaceLayers.Sand.SurfaceTextures, &surfaceLayers.Snow.SurfaceTextures};
    size_t columns = 0;
    for (const auto* list : lists) {
        columns = std::max(columns, list->size());
    }

    // A grid of layer slots, one row per group; then numbered row by row.
    std::vector<std::vector<const SurfaceTexture*>> slots(
        4, std::vector<const SurfaceTexture*>(columns, nullptr));
    // Slots without a texture keep the missing marker. With two rock textures and one in each
    // other group, rock gets "0" and "1", grass "2" and the marker, sand "3" and snow "4".
    splatTextureIndex.assign(4, std::vector<std::string>(columns));
    for (size_t i = 0; i < columns; ++i) {
        for (size_t g = 0; g < 4; ++g) {
            splatTextureIndex[g][i] = kMissingTexture;
            if (i < lists[g]->size()) {
                slots[g][i] = &(*lists[g])[i];
            }
        }
    }
    std::vector<engine::TerrainLayer> built;
    for (size_t g = 0; g < 4; ++g) {
        for (size_t i = 0; i < columns; ++i) {
            const SurfaceTexture* t = slots[g][i];
            if (t == nullptr) {
                continue;
            }
            engine::TerrainLayer layer;
            layer.diffuseTexture = t->Texture;
            layer.normalMapTexture = t->NormalMap;
            layer.tileSize = t->textureTileSize;
            // Taken before the push, so the number equals the layer's position in the list.
            splatTextureIndex[g][i] = std::to_string(built.size());
            built.push_back(std::move(layer));
        }
    }

    // Must be set before GenerateTexture, which works on this member and does nothing while it is
    // null.
    terrainData = terrain->terrainData;
    if (!terrainData) {
        return;
    }
    // The layers go in before painting, since the map's shape, layer count included, is then read
    // from the terrain data.
    terrainData->setTerrainLayers(std::move(built));
    terrainData->refreshPrototypes();
    GenerateTexture();
}

void Groundcoat::placeWater() {
    engine::Transform* w = water.waterTransform.get();
    if (w == nullptr || !terrain || !terrainData) {
        return;
    }
    const engine::Vector3 p = terrain->transform().position();
    const engine::Vector3 size = terrainData->bounds().size();
    // Centres the water on the terrain: a corner at x = 100 and a width of 500 give 350. The
    // height is waterLevel as it stands, without the terrain's own y, and the offset's y moves
    // along z.
    engine::Vector3 at(p.x + size.x * 0.5f, water.waterLevel, p.z + size.z * 0.5f);
    at += engine::Vector3(water.waterPositionOffset.x, 0.0f, water.waterPositionOffset.y);
    w->setPosition(at);
    // The water mesh measures 10 × 10 at unit scale.
    engine::Vector3 scale(size.x / 10.0f, 1.0f, size.z / 10.0f);
    scale.x *= water.waterObjectScale.x;
    scale.z *= water.waterObjectScale.y;
    w->setLocalScale(scale);
}

void Groundcoat::GenerateTexture() {
    if (!terrainData) {
        return;
    }
    placeWater();
    if (!painter_) {
        painter_ = std::make_unique<AlphaPainter>();
    }
    painter_->paint(surfaceLayers, water, *terrainData, map_);
    const AlphaMapShape shape = alphaMapShape(*terrainData);
    terrainData->setAlphamaps(0, 0, shape.height, shape.width, shape.layers, map_.data());
    if (!livePreview) {
        // Painted once: the terrain holds the weights, so the painter's buffers and its read of
        // the terrain go (a later repaint makes them again).
        painter_.reset();
        // Swapping with an empty vector gives the memory back, where clear would keep the
        // capacity.
        std::vector<float>().swap(map_);
    }
}

void Groundcoat::start() {
    if (paintOnStart) {
        runScript();
    }
}

// Repaints only small enough maps, and only once more than updateInterval milliseconds have
// passed. The initial lastUpdate of -1 lets the first run through at once; after a run at 2.0 s
// with an interval of 100, a frame at 2.05 s waits and one at 2.11 s paints.
void Groundcoat::update() {
    if (!livePreview || !lowRes || !terrain || !terrain->terrainData ||
        terrain->terrainData->alphamapResolution() > liveLimit()) {
        return;
    }
    const float now = engine::Time::time();
    if (lastUpdate != -1.0f && !(lastUpdate < now - static_cast<float>(updateInterval) / 1000.0f)) {
        return;
    }
    runScript();
    lastUpdate = now;
}

// terrainData is left out because runScript takes it from the terrain on each run.
void Groundcoat::reflect(engine::Reflector& r) {
    r.field("terrain", terrain)
        .field("water", water)
        .field("surfaceLayers", surfaceLayers)
        .field("ui", ui)
        .field("livePreview", livePreview)
        .field("splatTextureIndex", splatTextureIndex)
        .field("lastUpdate", lastUpdate)
        .field("updateInterval", updateInterval)
        .field("previewRes", previewRes)
        .field("oldRes", oldRes)
        .field("lowRes", lowRes)
        .field("extendedLivePreview", extendedLivePreview)
        .field("paintOnStart", paintOnStart);
    r.op("runScript", &Groundcoat::runScript);
}

void registerGroundcoatTypes() {
    engine::TypeRegistry::instance().add<Groundcoat>();
    engine::TypeRegistry::instance().add<GroundcoatViewpoint>();
    registerGroundTextureGenerators();
}

}  // namespace Groundcoat
