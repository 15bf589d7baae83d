/*
 * Paints layer weights into a terrain of four chunks, then reads back which material each chunk
 * draws with and how the normal maps were combined. The fixture builds the engine, eight layers
 * and the terrain; tests change the alpha map through the shared data object, and chunkKeywords
 * collects the draw pieces again to see the effect. A NO_LAYERS keyword on a chunk's material is
 * the visible sign that a layer pair is left out there, so weights have to be set before the
 * pieces are collected.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/texture.h"
#include "engine/render/scene/renderer.h"
#include "engine/render/scene/terrain.h"

namespace Groundcoat {
namespace {

using engine::Texture2D;

// Every texel holds the same values, so one texel is enough to tell which layer a packed channel
// came from. Blue and alpha are 255, which no expected pair contains, so a channel taken from the
// wrong place shows up.
std::shared_ptr<Texture2D> normalMap(uint8_t x, uint8_t y) {
    auto t = std::make_shared<Texture2D>(4, 4, true);
    for (size_t k = 0; k < t->pixels().size(); k += 4) {
        t->pixels()[k] = x;
        t->pixels()[k + 1] = y;
        t->pixels()[k + 2] = 255;
        t->pixels()[k + 3] = 255;
    }
    return t;
}

// The painted driving terrain's eight layers: chunks draw with variants that leave out the
// layer pairs their part of the alpha map never shows, and normal maps of layer pairs are packed.
class TerrainLayerVariants : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Assets::setRoot(SLOPESTER_ASSET_DIR);
        eng = std::make_unique<engine::Engine>();
        data = std::make_shared<engine::TerrainData>();
        data->setHeightmapResolution(65);  // 2 × 2 chunks
        data->setSize({200, 20, 200});
        data->setAlphamapResolution(32);
        std::vector<engine::TerrainLayer> layers(8);
        // Only layers 2 and 3 get a normal map, so pair 0-1 can show what stands in for missing
        // ones.
        layers[2].normalMapTexture = normalMap(10, 20);
        layers[3].normalMapTexture = normalMap(30, 40);
        data->setTerrainLayers(layers);
        terrain = engine::GameObject::create("Terrain")->addComponent<engine::Terrain>();
        terrain->terrainData = data;
    }
    void TearDown() override { eng.reset(); }

    // Per chunk, in chunk order: the NO_LAYERS keywords of the material it draws with.
    std::vector<std::set<std::string, std::less<>>> chunkKeywords(bool shadowPass = false) {
        std::vector<engine::RenderPiece> pieces;
        engine::PieceRequest request;
        request.shadowPass = shadowPass;
        terrain->collectPieces(request, pieces);
        std::vector<std::set<std::string, std::less<>>> out;
        for (const engine::RenderPiece& p : pieces) {
            EXPECT_LT(p.materialIndex, static_cast<int>(terrain->sharedMaterials.size()));
            std::set<std::string, std::less<>> skipped;
            for (const std::string& k :
                 terrain->sharedMaterials[static_cast<size_t>(p.materialIndex)]->keywords()) {
                // A search from position 0 backwards can match only at the start, so this is a
                // prefix test; keywords such as NORMALMAP_ON are passed over.
                if (k.rfind("NO_LAYERS_", 0) == 0) {
                    skipped.insert(k);
                }
            }
            // An empty set is pushed as well, so a position in the result stays the chunk's
            // number.
            out.push_back(skipped);
        }
        return out;
    }

    std::unique_ptr<engine::Engine> eng;
    std::shared_ptr<engine::TerrainData> data;
    engine::Terrain* terrain = nullptr;
};

TEST_F(TerrainLayerVariants, ChunksLeaveOutOnlyTheLayersTheyNeverShow) {
    // All layer 0, except layer 7 on one texel at the centre of the first chunk and layer 4 on
    // the last texel row, which the bilinear reads of the chunks beside it reach too.
    const int n = data->alphamapResolution();
    std::vector<float> w(static_cast<size_t>(n * n * 8), 0.0f);
    for (int t = 0; t < n * n; ++t) {
        w[static_cast<size_t>(t * 8)] = 1.0f;
    }
    // Moves a texel's whole weight from layer 0 to another layer. Only layer 0 is cleared, so a
    // texel may be moved just once after the fill. For (8, 8, 7) the weight lands at (8 * 32 + 8)
    // * 8 + 7 = 2119.
    const auto set = [&](int x, int y, int layer) {
        float* p = &w[static_cast<size_t>((y * n + x) * 8)];
        p[0] = 0.0f;
        p[layer] = 1.0f;
    };
    set(8, 8, 7);
    for (int x = 0; x < n; ++x) {
        set(x, n - 1, 4);
    }
    ASSERT_TRUE(data->setAlphamaps(0, 0, n, n, 8, w.data()));

    using Keys = std::set<std::string, std::less<>>;
    // Each chunk spans 16 of the 32 texels each way, and chunks run along x first. Chunk 0 keeps
    // pair 6-7 for its one texel of layer 7, chunk 1 shows layer 0 alone, and chunks 2 and 3 keep
    // pair 4-5 for row 31.
    const std::vector<Keys> expected = {{"NO_LAYERS_23", "NO_LAYERS_45"},
                                        {"NO_LAYERS_23", "NO_LAYERS_45", "NO_LAYERS_67"},
                                        {"NO_LAYERS_23", "NO_LAYERS_67"},
                                        {"NO_LAYERS_23", "NO_LAYERS_67"}};
    EXPECT_EQ(chunkKeywords(), expected);
    EXPECT_EQ(terrain->sharedMaterials[0], terrain->splatMaterial());
    EXPECT_EQ(chunkKeywords(true), std::vector<Keys>(4)) << "shadow draws keep the full material";

    // Repainted all layer 3: every chunk now needs pair 2-3 and nothing above.
    for (int t = 0; t < n * n; ++t) {
        std::fill_n(&w[static_cast<size_t>(t * 8)], 8, 0.0f);
        w[static_cast<size_t>(t * 8 + 3)] = 1.0f;
    }
    ASSERT_TRUE(data->setAlphamaps(0, 0, n, n, 8, w.data()));
    // Pair 0-1 has no weight left either, yet no keyword is expected for it.
    EXPECT_EQ(chunkKeywords(), std::vector<Keys>(4, Keys{"NO_LAYERS_45", "NO_LAYERS_67"}));
}

TEST_F(TerrainLayerVariants, NormalMapsOfLayerPairsArePacked) {
    const auto& m = terrain->splatMaterial();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->isKeywordEnabled("NORMALMAP_ON"));
    struct Case {
        const char* name;
        uint8_t expected[4];
    } cases[] = {{"_NormalPair0", {128, 128, 128, 128}}, {"_NormalPair1", {10, 20, 30, 40}}};
    for (const Case& c : cases) {
        auto pair = std::dynamic_pointer_cast<Texture2D>(m->getTexture(c.name));
        ASSERT_TRUE(pair) << c.name;
        ASSERT_GE(pair->pixels().size(), 4u);
        for (int ch = 0; ch < 4; ++ch) {
            EXPECT_EQ(pair->pixels()[static_cast<size_t>(ch)], c.expected[ch])
                << c.name << " " << ch;
        }
    }
}

}  // namespace
}  // namespace Groundcoat
