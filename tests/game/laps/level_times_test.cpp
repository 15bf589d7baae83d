// The medal times in assets/levels.json, and the road-following driver that sets them.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "road_driver.h"

namespace {

using engine::Vector3;

// Parsing with exceptions off turns a missing or malformed file into a discarded value, which
// is_object() rejects, so callers check that before reading any key.
nlohmann::json medalFile() {
    std::ifstream in(std::string(SLOPESTER_ASSET_DIR) + "/levels.json");
    return nlohmann::json::parse(in, nullptr, false);
}

TEST(LevelsFile, EveryLevelHasMedalTimesThatGetEasierFromGoldToBronze) {
    const nlohmann::json doc = medalFile();
    ASSERT_TRUE(doc.is_object()) << "assets/levels.json does not parse";
    ASSERT_TRUE(doc.contains("how these were set") && doc["how these were set"].is_string());
    EXPECT_FALSE(doc["how these were set"].get<std::string>().empty());
    const nlohmann::json& levels = doc["levels"];
    ASSERT_EQ(levels.size(), 16u);
    for (size_t i = 0; i < levels.size(); ++i) {
        const nlohmann::json& e = levels[i];
        SCOPED_TRACE("entry " + std::to_string(i));
        // Levels count from 1 and stand in order, so entry 0 must be level 1.
        EXPECT_EQ(e.at("level").get<int>(), static_cast<int>(i) + 1);
        const int gold = e.at("gold").get<int>();
        const int silver = e.at("silver").get<int>();
        const int bronze = e.at("bronze").get<int>();
        EXPECT_GT(gold, 0);
        EXPECT_LT(gold, silver);
        EXPECT_LT(silver, bronze);
    }
}

// The fastest vehicle on level 1 (the rally car, as the table of finish times stands) sets its
// gold time; the driver must still make it, cleanly.
TEST(RoadDriver, WinsLevelOneWithinItsGoldTime) {
    const nlohmann::json doc = medalFile();
    ASSERT_TRUE(doc.is_object()) << "assets/levels.json does not parse";
    // The file holds milliseconds, while the drive reports seconds.
    const double gold = doc["levels"][0].at("gold").get<double>() / 1000.0;
    const laps::DriveResult run = laps::driveLevel(1, 4);
    ASSERT_EQ(run.outcome, laps::DriveOutcome::Finished)
        << laps::outcomeName(run.outcome) << " " << run.detail;
    EXPECT_EQ(run.vehicle, "RallyCar");
    EXPECT_LE(run.seconds, gold);
    EXPECT_EQ(run.recoveries, 0);
    // The offset counts only from the moment the car first comes within 3 m of the centreline, so
    // a start off the road does not spoil it.
    EXPECT_LT(run.worstOffset, 4.0f) << "stays on the road";
}

// A straight road 200 m along +z from the origin, then a hairpin back.
std::vector<game::RoadStation> straightThenHairpin() {
    return game::sampleRoadCentreline(
        {{0, 0, 0}, {0, 0, 100}, {0, 0, 200}, {10, 0, 215}, {20, 0, 200}, {20, 0, 100}});
}

// Builds a level view whose right is forward turned a quarter clockwise seen from above: (0, 0, 1)
// gives (1, 0, 0). The steer angle stays 0, so the keys show the wanted steer directly.
laps::DriverView standing(Vector3 position, Vector3 forward, float kmh) {
    laps::DriverView v;
    v.position = position;
    v.forward = forward;
    v.right = Vector3(forward.z, 0.0f, -forward.x);
    v.speedKmh = kmh;
    return v;
}

TEST(RoadFollower, SteersBackOntoTheRoadAndSlowsWhenFacingAway) {
    struct Case {
        const char* name;
        laps::DriverView view;
        bool accelerate, brake, left, right;
    } cases[] = {
        {"on the centreline", standing({0, 0, 10}, {0, 0, 1}, 30), true, false, false, false},
        {"left of the road", standing({-4, 0, 10}, {0, 0, 1}, 30), true, false, false, true},
        {"right of the road", standing({4, 0, 10}, {0, 0, 1}, 30), true, false, true, false},
        {"facing back down the road", standing({0, 0, 10}, {0, 0, -1}, 40), false, true, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new follower for each case, so no nearest station or headway timing carries over.
        laps::RoadFollower driver(straightThenHairpin());
        const laps::DriverKeys keys = driver.step(c.view, 1.0 / 60.0);
        EXPECT_EQ(keys.accelerate, c.accelerate);
        EXPECT_EQ(keys.brake, c.brake);
        EXPECT_EQ(keys.left, c.left);
        EXPECT_EQ(keys.right, c.right);
    }
}

TEST(RoadFollower, BrakesInTimeForTheHairpin) {
    laps::RoadFollower driver(straightThenHairpin());
    const float open = driver.speedLimitKmh(0.0f, 100.0f);
    // At 100 km/h the limit looks about 140 m ahead (27.8² / 7 + 30). From 0 that ends short of
    // the hairpin; from 150 the bend is in reach and the braking distance left to it sets the
    // limit.
    const float approach = driver.speedLimitKmh(150.0f, 100.0f);
    const float apex = driver.speedLimitKmh(215.0f, 40.0f);
    EXPECT_GT(open, 120.0f);
    EXPECT_LT(approach, open);
    EXPECT_LT(apex, approach);
    // A 10 m radius at the trusted grip: about 25 km/h.
    EXPECT_NEAR(apex, 25.0f, 8.0f);
}

TEST(RoadFollower, BacksUpWhenItMakesNoHeadway) {
    laps::RoadFollower driver(straightThenHairpin());
    // The same view goes in at every step, so neither progress nor position changes and the
    // headway check sees a stuck car.
    const laps::DriverView stuck = standing({0, 0, 10}, {0, 0, 1}, 0);
    laps::DriverKeys keys;
    // Three seconds of steps plus one, in case the summed 1/60 s fall just short of the limit. If
    // the check fires a step early, the last step is already backing up and still holds the brake.
    for (int i = 0; i < 3 * 60 + 1; ++i) {
        keys = driver.step(stuck, 1.0 / 60.0);
    }
    EXPECT_TRUE(keys.brake);
    EXPECT_FALSE(keys.accelerate);
    EXPECT_EQ(driver.recoveries(), 1);
    // Two seconds of backing up plus ten steps to spare. The headway timer restarts when the
    // backing up ends, so a second recovery is still far off.
    for (int i = 0; i < 2 * 60 + 10; ++i) {
        keys = driver.step(stuck, 1.0 / 60.0);
    }
    EXPECT_TRUE(keys.accelerate) << "drives on once the backing up is over";
}

}  // namespace
