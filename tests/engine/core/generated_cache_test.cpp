/*
 * Checks when loading a scene reuses a generated asset and when it makes it again. Each test
 * registers small generators that count their runs in made, then load() writes a scene with the
 * given "generate" list, parses it and runs its generators. Comparing made before and after tells
 * a cache hit from a new run, and comparing pointers tells a shared value from a copy. The cache
 * and the generator registry are shared by the process, so the fixture clears the cache before and
 * after each test.
 */
#include "engine/core/generated_cache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "core_test_support.h"
#include "engine/core/application.h"

namespace engine::core_test {
namespace {

using ::testing::HasSubstr;

// A value scenes change after loading, as a painted terrain is.
struct Ground {
    int paint = 0;
};

// Scenes whose "generate" lists name counting test generators; each test starts with an empty
// cache and reads what a load generated straight from its document.
class GeneratedCacheTest : public CoreTest {
protected:
    // The generators capture this fixture, so each new fixture registers them again under the same
    // names, replacing those that point to the one before.
    GeneratedCacheTest() {
        GeneratedCache::clear();
        Generators::add("test.count", [this](const nlohmann::json& p, uint64_t seed) {
            ++made;
            // The result depends on both inputs, so a wrong cache hit would also show in the
            // value.
            return GeneratedAsset{std::make_shared<int>(p.value("n", 0) + static_cast<int>(seed)),
                                  typeid(int)};
        });
        Generators::add("test.ground", [this](const nlohmann::json&, uint64_t) {
            ++made;
            // Marks the value as one the scene may change: the cache keeps the original and each
            // load is given a copy.
            return copiedForEveryLoad(std::make_shared<Ground>());
        });
    }
    ~GeneratedCacheTest() override { GeneratedCache::clear(); }

    // What one load of a scene with these "generate" entries makes.
    SceneDocument load(const std::string& generateList) {
        // Every call overwrites the same scene file, so two loads with different lists still share
        // the scene name and the asset folder.
        assets.scene("S", R"({"generate": )" + generateList + R"(, "objects": []})");
        SceneDocument doc = parseSceneDocument("S", 0);
        // Parsing alone makes no assets; this call fills doc.generated. The progress reports are
        // ignored.
        runGenerators(doc, [](float) {});
        return doc;
    }

    template <class T>
    static std::shared_ptr<T> value(const SceneDocument& doc, const std::string& id) {
        // The cast is unchecked, so T must be the type the generator stored; an id the scene did
        // not list throws.
        return std::static_pointer_cast<T>(doc.generated.at(id).value);
    }

    AssetDir assets;
    // Atomic because generators of one load may run on different threads.
    std::atomic<int> made{0};
};

TEST_F(GeneratedCacheTest, AReloadTakesWhatTheFirstLoadGenerated) {
    const std::string list = R"([{"id": "a", "generator": "test.count", "params": {"n": 5}}])";
    const SceneDocument first = load(list);
    const SceneDocument again = load(list);
    EXPECT_EQ(made.load(), 1);
    // Compares the pointers, not the numbers: both scenes hold the very same object.
    EXPECT_EQ(value<int>(first, "a"), value<int>(again, "a"));
    // The list names no seed, so the 6 is n = 5 plus a default seed of 1.
    EXPECT_EQ(*value<int>(again, "a"), 6);
}

// Only the same generator with the same seed and settings from the same asset folder is the
// same asset; anything else generates.
TEST_F(GeneratedCacheTest, EntriesAreKeptByGeneratorSeedSettingsAndAssetFolder) {
    // Fills the cache with the entry that the cases below are compared with.
    load(R"([{"id": "a", "generator": "test.count", "seed": 3, "params": {"n": 1, "m": 2}}])");
    struct Case {
        const char* what;
        const char* list;
        // How many generator runs the load adds: 0 for a hit, 1 for a miss.
        int generated;
    };
    // The first case also changes the id from "a" to "b" and still hits, so the id is not part of
    // what identifies an asset.
    const Case cases[] = {
        {"same, keys in another order",
         R"([{"id": "b", "generator": "test.count", "seed": 3, "params": {"m": 2, "n": 1}}])", 0},
        {"another seed",
         R"([{"id": "a", "generator": "test.count", "seed": 4, "params": {"n": 1, "m": 2}}])", 1},
        {"another setting",
         R"([{"id": "a", "generator": "test.count", "seed": 3, "params": {"n": 1, "m": 9}}])", 1},
        {"a setting more",
         R"([{"id": "a", "generator": "test.count", "seed": 3,
              "params": {"n": 1, "m": 2, "k": 0}}])",
         1},
    };
    for (const Case& c : cases) {
        // Earlier cases have added to the count and to the cache, so each is judged by the
        // difference it makes.
        const int before = made.load();
        load(c.list);
        EXPECT_EQ(made.load() - before, c.generated) << c.what;
    }
    const int before = made.load();
    // Creating it makes this folder the asset root. The scene is written and loaded by hand
    // because load() would write to the fixture's own folder.
    AssetDir otherFolder;
    otherFolder.scene("S", R"({"generate": [{"id": "a", "generator": "test.count", "seed": 3,
                                "params": {"n": 1, "m": 2}}], "objects": []})");
    SceneDocument doc = parseSceneDocument("S", 0);
    runGenerators(doc, [](float) {});
    EXPECT_EQ(made.load() - before, 1) << "another asset folder";
}

// A painted terrain must not carry its paint into the next load of its scene.
TEST_F(GeneratedCacheTest, AnAssetScenesChangeIsCopiedForEveryLoad) {
    const std::string list = R"([{"id": "g", "generator": "test.ground"}])";
    const SceneDocument first = load(list);
    // Paints the copy that belongs to the first scene; the cached original must stay at 0.
    value<Ground>(first, "g")->paint = 7;
    const SceneDocument again = load(list);
    // The generator ran once although the two scenes hold different objects, so the second came
    // from copying.
    EXPECT_EQ(made.load(), 1);
    EXPECT_NE(value<Ground>(first, "g"), value<Ground>(again, "g"));
    EXPECT_EQ(value<Ground>(again, "g")->paint, 0);
}

TEST_F(GeneratedCacheTest, AChangedInputFileOrNewGeneratorMakesTheAssetAgain) {
    Generators::add("test.file", [this](const nlohmann::json&, uint64_t) {
        ++made;
        // The file is read through Assets, and nothing in the scene's list names it, so a change
        // to it has to be noticed from the read itself.
        auto text = Assets::readText(Assets::root() / "layout.txt", nullptr);
        return GeneratedAsset{std::make_shared<std::string>(text.value_or("")),
                              typeid(std::string)};
    });
    const std::string list = R"([{"id": "f", "generator": "test.file"}])";
    assets.write("layout.txt", "one");
    EXPECT_EQ(*value<std::string>(load(list), "f"), "one");
    // With the file unchanged, the second load is a hit and the count stays at 1.
    EXPECT_EQ(*value<std::string>(load(list), "f"), "one");
    EXPECT_EQ(made.load(), 1);

    assets.write("layout.txt", "three");
    EXPECT_EQ(*value<std::string>(load(list), "f"), "three");
    EXPECT_EQ(made.load(), 2);

    // Neither the file nor the list changes here, so the new value can come just from the
    // generator being registered again.
    Generators::add("test.file", [](const nlohmann::json&, uint64_t) {
        return GeneratedAsset{std::make_shared<std::string>("new"), typeid(std::string)};
    });
    EXPECT_EQ(*value<std::string>(load(list), "f"), "new");
}

TEST_F(GeneratedCacheTest, AFailedGeneratorKeepsNothingAndTheNextLoadTriesAgain) {
    bool fail = true;
    // Captures fail by reference, so the test can let the same generator succeed later without
    // registering it again.
    Generators::add("test.flaky", [&](const nlohmann::json&, uint64_t) {
        ++made;
        if (fail) {
            throw std::runtime_error("disk full");
        }
        return GeneratedAsset{std::make_shared<int>(1), typeid(int)};
    });
    const std::string list = R"([{"id": "x", "generator": "test.flaky"}])";
    // The generator's own exception reaches the caller as a SceneLoadError.
    EXPECT_THROW(load(list), SceneLoadError);
    EXPECT_EQ(GeneratedCache::size(), 0u);
    fail = false;
    EXPECT_EQ(*value<int>(load(list), "x"), 1);
    // Both attempts ran the generator: the failure was not remembered as a result.
    EXPECT_EQ(made.load(), 2);
}

// Under memory pressure what no scene holds goes; what the running scene uses stays cached.
TEST_F(GeneratedCacheTest, ReleasingUnusedKeepsWhatALiveSceneHolds) {
    // The returned document is dropped at once, so from here on the cache alone holds this asset.
    load(R"([{"id": "a", "generator": "test.count", "params": {"n": 1}}])");
    const SceneDocument live = load(R"([{"id": "b", "generator": "test.count", "params": {"n": 2}},
                                        {"id": "g", "generator": "test.ground"}])");
    // The entries are "a", "b" and the original of "g".
    ASSERT_EQ(GeneratedCache::size(), 3u);
    // The unused one and the terrain's original (the scene holds only its copy) go.
    EXPECT_EQ(GeneratedCache::releaseUnused(), 2u);
    EXPECT_EQ(GeneratedCache::size(), 1u);
    const int before = made.load();
    // Still cached, because live holds the same object the cache does.
    load(R"([{"id": "b", "generator": "test.count", "params": {"n": 2}}])");
    EXPECT_EQ(made.load(), before);
    // Made again, and its document is dropped again, which leaves one unused entry for the
    // low-memory call to release.
    load(R"([{"id": "a", "generator": "test.count", "params": {"n": 1}}])");
    EXPECT_EQ(made.load(), before + 1);
    Application::lowMemory();
    EXPECT_EQ(Log::count("[engine] low memory: released 1 generated assets"), 1u);
}

// Independent generators of one load run side by side: each of these waits until the other has
// started. Results and errors still come in list order.
TEST_F(GeneratedCacheTest, OneLoadRunsItsGeneratorsSideBySide) {
    // Two generators cannot be relied on to overlap on one CPU. An unknown count is reported as 0
    // and skips the test as well.
    if (std::thread::hardware_concurrency() < 2) {
        GTEST_SKIP() << "one CPU";
    }
    std::atomic<int> started{0};
    Generators::add("test.meet", [&](const nlohmann::json& p, uint64_t) {
        ++started;
        // The time limit keeps a load that runs them one after the other from hanging: the first
        // would give up after five seconds and return 1, and the test would fail on the value.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (started.load() < 2 && std::chrono::steady_clock::now() < until) {
            std::this_thread::yield();
        }
        if (p.value("fail", false)) {
            throw std::runtime_error(p.value("why", std::string()));
        }
        return GeneratedAsset{std::make_shared<int>(started.load()), typeid(int)};
    });
    // The generator ignores n; the different values keep the two entries from being the same
    // asset, which would need just one run.
    const SceneDocument doc = load(R"([{"id": "a", "generator": "test.meet", "params": {"n": 1}},
                                       {"id": "b", "generator": "test.meet", "params": {"n": 2}}])");
    EXPECT_EQ(*value<int>(doc, "a"), 2);
    EXPECT_EQ(*value<int>(doc, "b"), 2);

    // Left at 2, the counter would let both generators go on without waiting for each other.
    started = 0;
    try {
        load(R"([{"id": "c", "generator": "test.meet", "params": {"fail": true, "why": "first"}},
                 {"id": "d", "generator": "test.meet", "params": {"fail": true, "why": "second"}}])");
        // Reached when nothing was thrown; without it a load that wrongly succeeds would pass.
        ADD_FAILURE() << "the load did not fail";
    } catch (const SceneLoadError& e) {
        // Both generators fail at about the same time, yet the error named is that of "c", the
        // earlier in the list.
        EXPECT_THAT(e.what(), HasSubstr("\"c\": first"));
    }
}

}  // namespace
}  // namespace engine::core_test
