/*
 * Checks how a hill world layout is read from JSON, first from a small document held in the test
 * and then by asset name. The fixture is valid as it stands, so each entry in the table of bad
 * documents can change one member of a copy and expect a LayoutError naming the file and the
 * field. The last test turns to the registered generators, which take a layout's name in their
 * parameters and must say in the exception's text what was wrong with them. Generators have to be
 * registered before they are looked up.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/scene_document.h"
#include "tests/game/world/world_test_support.h"

namespace game {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A small world with one road from a spawn point and one from the hub.
json fixture() {
    // Both ways of starting a road are present, so the cases below can break either one. The
    // second road starts 10 from the hub's centre, inside its radius of 20, and the lake reaches
    // from 120 to 280 on both axes of a 1000 by 1000 terrain.
    return R"({
      "world": {"size": [1000, 500, 1000], "seed": 3, "waterLevel": 50},
      "lake": {"center": [200, 200], "radius": 80, "depth": 10},
      "hub": {"position": [500, 60, 500], "heading": 90, "radius": 20},
      "roads": [
        {"level": 1, "width": 8, "points": [[500, 60, 300], [500, 66, 400]],
         "goal": {"position": [500, 65.5, 392], "heading": 0},
         "spawn": {"position": [500, 60.6, 304], "heading": 0}},
        {"level": 2, "width": 7, "fromHub": true,
         "points": [[510, 60, 500], [600, 70, 500], [700, 80, 560]],
         "goal": {"position": [690, 79, 555], "heading": 60}}
      ]})"_json;
}

TEST(HillWorldLayout, ReadsTheWorldItsHubAndRoads) {
    const HillWorldLayout layout = parseHillWorldLayout(fixture(), "fixture.json");
    EXPECT_EQ(layout.size, engine::Vector3(1000, 500, 1000));
    EXPECT_EQ(layout.seed, 3u);
    EXPECT_FLOAT_EQ(layout.waterLevel, 50.0f);
    EXPECT_FLOAT_EQ(layout.lake.radius, 80.0f);
    EXPECT_FLOAT_EQ(layout.hub.heading, 90.0f);
    ASSERT_EQ(layout.roads.size(), 2u);
    // Roads are looked up by level number, counted from 1, and not by index.
    const HillRoad& first = *layout.road(1);
    EXPECT_EQ(first.points.size(), 2u);
    ASSERT_TRUE(first.spawn.has_value());
    EXPECT_EQ(first.spawn->position, engine::Vector3(500, 60.6f, 304));
    EXPECT_FALSE(first.fromHub);
    const HillRoad& second = *layout.road(2);
    EXPECT_TRUE(second.fromHub);
    EXPECT_FALSE(second.spawn.has_value());
    EXPECT_FLOAT_EQ(second.goal.heading, 60.0f);
    // A level without a road gives null instead of an exception, both past the last level and at
    // 0.
    EXPECT_EQ(layout.road(3), nullptr);
    EXPECT_EQ(layout.road(0), nullptr);
}

TEST(HillWorldLayout, BadDocumentsNameTheFileAndField) {
    struct Case {
        const char* pointer;
        json value;  // null removes the member
        const char* message;
    };
    // A road needs exactly one kind of start: removing the first road's spawn leaves none and
    // adding fromHub leaves two, so both cases expect the same message. The moved lake fails
    // because 950 plus its radius of 80 passes the terrain's edge at 1000.
    const Case cases[] = {
        {"/world/size", nullptr, "world.size: missing"},
        {"/world/waterLevel", "deep", "world.waterLevel: expected a number"},
        {"/world/seed", -1, "world.seed: expected a whole number"},
        {"/lake/center", json::array({950, 500}), "lake: the lake must lie inside the terrain"},
        {"/hub/radius", 0, "hub.radius: must be above 0"},
        {"/roads", json::array(), "roads: expected a list of at least one road"},
        {"/roads/0/width", "wide", "roads[0].width: expected a number"},
        {"/roads/0/points", json::array({json::array({500, 60, 300})}),
         "roads[0].points: a road needs at least 2 points"},
        {"/roads/0/points/1", json::array({500, 66}), "roads[0].points[1]: expected a list of 3"},
        {"/roads/1/points/2", json::array({1200, 80, 560}),
         "roads[1].points[2]: outside the terrain"},
        {"/roads/1/points/1", json::array({600, -5, 500}),
         "roads[1].points[1]: outside the terrain"},
        {"/roads/0/goal", nullptr, "roads[0].goal: missing"},
        {"/roads/0/goal/position", json::array({-5, 60, 10}), "roads[0].goal.position: outside"},
        {"/roads/0/spawn/heading", nullptr, "roads[0].spawn.heading: missing"},
        {"/roads/0/spawn", nullptr, "roads[0]: needs either a \"spawn\" or \"fromHub\": true"},
        {"/roads/0/fromHub", true, "roads[0]: needs either a \"spawn\" or \"fromHub\": true"},
        {"/roads/1/points/0", json::array({400, 60, 420}),
         "roads[1].points[0]: a road from the hub starts within the hub's radius"},
        {"/roads/1/level", 3, "roads[1].level: roads are listed in level order; expected 2"},
    };
    for (const Case& c : cases) {
        json doc = fixture();
        const json::json_pointer at(c.pointer);
        if (c.value.is_null()) {
            // Erasing goes through the parent with the last token as a member name, so a null case
            // must point at a member of an object; erasing by name from an array throws.
            doc[at.parent_pointer()].erase(at.back());
        } else {
            // Assigning through a pointer creates a member that is absent, which is how fromHub
            // gets onto the first road.
            doc[at] = c.value;
        }
        try {
            parseHillWorldLayout(doc, "fixture.json");
            ADD_FAILURE() << c.pointer << " was accepted";
        } catch (const LayoutError& e) {
            EXPECT_THAT(e.what(), StartsWith("fixture.json: ")) << c.pointer;
            // Matching a substring lets the table hold just the start of a message, as with
            // "outside" for the goal's position.
            EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.pointer;
        }
    }
}

TEST(HillWorldLayout, LayoutsAreReadBySafeNameAndGeneratorsReportWhatIsWrong) {
    test::useGameAssets();
    EXPECT_THROW(loadHillWorldLayout("../../etc/passwd"), LayoutError);
    try {
        loadHillWorldLayout("levels/no_such_layout");
        ADD_FAILURE();
    } catch (const LayoutError& e) {
        EXPECT_THAT(e.what(), HasSubstr("no_such_layout"));
    }
    registerHillWorldGenerators();
    const engine::GeneratorFn road = engine::Generators::find("mesh.road");
    ASSERT_TRUE(road);
    // Each params literal is a list of name and value pairs, which json turns into an object.
    // Level 17 is one past the sixteen roads of the shipped layout.
    const struct {
        json params;
        const char* message;
    } cases[] = {
        {{{"layout", "levels/hill_roads"}, {"level", 17}}, "has no road for level 17"},
        {{{"layout", "levels/hill_roads"}}, "\"level\" must be a whole number"},
        {{{"level", 1}}, "\"layout\" must be a text"},
    };
    for (const auto& c : cases) {
        try {
            road(c.params, 1);
            ADD_FAILURE() << c.params.dump();
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
    const engine::GeneratorFn terrain = engine::Generators::find("terrain.hillWorld");
    EXPECT_THROW(terrain({{"layout", "levels/nope"}}, 1), LayoutError);
    try {
        terrain({{"layout", "levels/hill_roads"}, {"resolution", "fine"}}, 1);
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("\"resolution\" must be a whole number"));
    }
}

}  // namespace
}  // namespace game
