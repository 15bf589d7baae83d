/*
 * Holds the shipped layout to its design rules: how levels start, how they grow harder, where
 * goals and spawn points stand, and how far roads keep from each other and from the lake. The
 * tests take the roads from shippedLayout and, where the shape between control points matters,
 * turn them into stations along the road with stationsOf. Length, grade and turning then come from
 * measureRoad on those stations, while distances are taken in the horizontal plane. Failures carry
 * the level number, so an edit to the layout can be traced to its road.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "tests/game/world/world_test_support.h"

namespace game {
namespace {

using test::horizontalDistance;
using test::shippedLayout;
using test::stationsOf;

TEST(HillWorldLevels, SixteenRoadsStartFromSpawnPointsThenFromTheHub) {
    const HillWorldLayout& layout = shippedLayout();
    ASSERT_EQ(layout.roads.size(), 16u);
    for (const HillRoad& road : layout.roads) {
        // Comparing booleans checks both directions at once: levels 1 to 10 must have a spawn
        // point, and later ones must not.
        EXPECT_EQ(road.spawn.has_value(), road.level <= 10) << road.level;
        EXPECT_EQ(road.fromHub, road.level > 10) << road.level;
    }
    // Water, sand and every higher band have room between the base and the top.
    EXPECT_GT(layout.waterLevel, layout.lake.depth);
    EXPECT_GT(layout.size.y, 2200.0f);
}

TEST(HillWorldLevels, LevelOneIsAShortStraightGentleClimb) {
    const HillRoad& road = *shippedLayout().road(1);
    const engine::Vector3 a = road.points.front();
    const engine::Vector3 b = road.points.back();
    const engine::Vector2 along = glm::normalize(engine::Vector2(b.x - a.x, b.z - a.z));
    for (const engine::Vector3& p : road.points) {
        const engine::Vector2 d(p.x - a.x, p.z - a.z);
        // With a unit direction, the size of this 2D cross product is the point's distance from
        // the line between the road's ends. For a line along z, along is (0, 1), so a point at d =
        // (0.3, 120) lies 0.3 off and passes.
        EXPECT_LT(std::abs(d.x * along.y - d.y * along.x), 0.5f) << "off the line";
    }
    const RoadProfile profile = measureRoad(stationsOf(road));
    EXPECT_GE(profile.length, 250.0f);
    EXPECT_LE(profile.length, 300.0f);
    EXPECT_GE(profile.maxGrade, 0.06f);
    EXPECT_LE(profile.maxGrade, 0.08f);
    const float meanGrade = (b.y - a.y) / test::horizontalDistance(a, b);
    EXPECT_GE(meanGrade, 0.055f);
    EXPECT_LE(meanGrade, 0.08f);
    EXPECT_LT(profile.totalTurn, 1.0f);
}

TEST(HillWorldLevels, LaterLevelsAreLongerSteeperAndNarrowerWithinAClimbableGrade) {
    RoadProfile previous;
    // Infinity lets the first road pass the width comparison, as it has no road before it.
    float previousWidth = std::numeric_limits<float>::infinity();
    for (const HillRoad& road : shippedLayout().roads) {
        const RoadProfile p = measureRoad(stationsOf(road));
        RecordProperty("level" + std::to_string(road.level),
                       std::to_string(p.length) + " m, grade " + std::to_string(p.maxGrade) +
                           ", width " + std::to_string(road.width));
        // Equal values pass here and in the next two checks, so neighbouring levels may share a
        // length, grade or width but may not go back.
        EXPECT_GE(p.length, previous.length) << road.level;
        EXPECT_GE(p.maxGrade, previous.maxGrade) << road.level;
        EXPECT_LE(road.width, previousWidth) << road.level;
        EXPECT_LE(p.maxGrade, 0.30f) << road.level;
        EXPECT_GE(road.width, 5.5f) << road.level;
        previous = p;
        previousWidth = road.width;
    }
    // After the loop, previous holds the last road's profile, whose steepest grade must therefore
    // lie above 0.27 and at most 0.30.
    EXPECT_GT(previous.maxGrade, 0.27f) << "the last level climbs hard";
}

TEST(HillWorldLevels, GoalsStandAtRoadEndsAndSpawnPointsAtStartsFacingAlong) {
    const HillWorldLayout& layout = shippedLayout();
    for (const HillRoad& road : layout.roads) {
        const std::vector<RoadStation> st = stationsOf(road);
        // Scans every station for the one closest in plan and returns a copy. Height is left out,
        // so it can be compared separately afterwards; the list must not be empty, because the
        // result is dereferenced.
        auto nearest = [&](const engine::Vector3& p) {
            return *std::min_element(st.begin(), st.end(), [&](const auto& a, const auto& b) {
                return horizontalDistance(a.position, p) < horizontalDistance(b.position, p);
            });
        };
        const RoadStation goal = nearest(road.goal.position);
        EXPECT_LT(horizontalDistance(goal.position, road.goal.position), 1.0f) << road.level;
        // The goal may stand up to 12 m before the road's end: on a 280 m road, at 268 m or later.
        EXPECT_GE(goal.distance, st.back().distance - 12.0f) << road.level;
        EXPECT_NEAR(road.goal.position.y, goal.position.y, 0.3f) << road.level;
        EXPECT_LT(test::headingGap(road.goal.heading, headingOf(goal.forward)), 5.0f) << road.level;
        if (road.spawn) {
            const RoadStation start = nearest(road.spawn->position);
            EXPECT_LT(horizontalDistance(start.position, road.spawn->position), 1.0f);
            EXPECT_LE(start.distance, 10.0f) << road.level;
            // Height of the spawn point over the road's centre line, which must be positive so
            // that it starts above the surface and not in it.
            const float lift = road.spawn->position.y - start.position.y;
            EXPECT_GT(lift, 0.2f) << road.level;
            EXPECT_LT(lift, 1.5f) << road.level;
            EXPECT_LT(test::headingGap(road.spawn->heading, headingOf(start.forward)), 5.0f)
                << road.level;
        } else {
            EXPECT_LE(horizontalDistance(road.points.front(), layout.hub.position),
                      layout.hub.radius);
            EXPECT_NEAR(road.points.front().y, layout.hub.position.y, 0.5f);
        }
    }
}

// Roads keep apart (beyond the hub, where the hub's roads fan out) and out of the lake; only
// later levels pass beside the water.
TEST(HillWorldLevels, RoadsKeepApartAndOutOfTheLake) {
    const HillWorldLayout& layout = shippedLayout();
    // The lake's centre is a point in plan, so its y is the world's z.
    const engine::Vector3 lake(layout.lake.center.x, layout.waterLevel, layout.lake.center.y);
    std::vector<std::vector<RoadStation>> all;
    for (const HillRoad& road : layout.roads) {
        // Kept in the order of layout.roads, so the same index finds a road and its stations in
        // the second pass.
        all.push_back(stationsOf(road));
        float closestToWater = std::numeric_limits<float>::infinity();
        for (const RoadStation& s : all.back()) {
            closestToWater = std::min(closestToWater, horizontalDistance(s.position, lake));
            EXPECT_GE(s.position.y, layout.waterLevel + 2.0f) << road.level;
        }
        EXPECT_GE(closestToWater, layout.lake.radius + road.width * 0.5f + 5.0f) << road.level;
        if (road.level <= 10) {
            EXPECT_GT(closestToWater, layout.lake.radius + 150.0f) << road.level;
        }
    }
    bool besideWater = false;
    for (size_t i = 0; i < all.size(); ++i) {
        for (const RoadStation& s : all[i]) {
            // Once true it stays true, so one station of one later level is enough.
            besideWater =
                besideWater || (layout.roads[i].level > 10 &&
                                horizontalDistance(s.position, lake) < layout.lake.radius + 30.0f);
        }
        for (size_t j = i + 1; j < all.size(); ++j) {
            float closest = std::numeric_limits<float>::infinity();
            // Taking every fourth station of both roads cuts the distance checks to about a
            // sixteenth.
            for (size_t a = 0; a < all[i].size(); a += 4) {
                const engine::Vector3& p = all[i][a].position;
                // Only this road's stations near the hub are skipped. If that leaves none, closest
                // stays infinite and the pair passes.
                if (horizontalDistance(p, layout.hub.position) < 190.0f) {
                    continue;
                }
                for (size_t b = 0; b < all[j].size(); b += 4) {
                    closest = std::min(closest, horizontalDistance(p, all[j][b].position));
                }
            }
            EXPECT_GT(closest, 40.0f) << "levels " << i + 1 << " and " << j + 1;
        }
    }
    EXPECT_TRUE(besideWater);
}

}  // namespace
}  // namespace game
