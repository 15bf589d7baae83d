/*
 * Exercises the tuning loader on the game's own files, on bad files written to a temporary asset
 * folder, and through a vehicle whose tuning cannot be loaded. A load yields either a tuning or an
 * error text, and the tests check one or the other. The asset root is global state, so each test
 * or its fixture sets it before loading, and TuningFiles puts the game's folder back afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "vehicle/vehicle_tuning.h"
#include "vehicle_fixture.h"

namespace vehicle_test {
namespace {

using ::testing::HasSubstr;
using vehicle::loadVehicleTuning;

// The two ends carry meaning: the first entry is taken as the lightest vehicle and the last as the
// heaviest and slowest, while those in between may stand in any order.
const std::vector<std::string> kGarageTunings = {"buggy",   "jeep", "pickup", "rally",
                                                 "monster", "van",  "truck"};

TEST(VehicleTuning, OverrideMergesIntoTheBaseMemberByMember) {
    engine::Assets::setRoot(SLOPESTER_ASSET_DIR);
    const auto base = loadVehicleTuning("base");
    const auto buggy = loadVehicleTuning("buggy");
    ASSERT_TRUE(base.tuning) << base.error;
    ASSERT_TRUE(buggy.tuning) << buggy.error;
    const vehicle::VehicleTuning& b = *buggy.tuning;
    EXPECT_EQ(b.name, "buggy");
    EXPECT_FLOAT_EQ(b.mass, 550.0f);
    // Inside one group: the buggy's own final drive, the base's efficiency and reverse limit.
    EXPECT_FLOAT_EQ(b.gearbox.finalDrive, 9.0f);
    // Inherited values are compared with the loaded base instead of a fixed number, so retuning
    // the base does not break this test.
    EXPECT_FLOAT_EQ(b.gearbox.efficiency, base.tuning->gearbox.efficiency);
    EXPECT_FLOAT_EQ(b.tyres.grip, 1.5f);
    EXPECT_FLOAT_EQ(b.tyres.radius, base.tuning->tyres.radius);
    EXPECT_EQ(b.drive, base.tuning->drive);
    // Lists replace, they do not merge.
    EXPECT_EQ(b.gearbox.ratios.size(), 5u);
    // This has to stop the test on failure, since back() on an empty curve would be undefined
    // behaviour.
    ASSERT_EQ(b.engine.torqueCurve.size(), 5u);
    EXPECT_FLOAT_EQ(b.engine.torqueCurve.back().rpm, 7500.0f);
}

TEST(VehicleTuning, GarageTuningsRunFromLightAndQuickToHeavyAndSlow) {
    engine::Assets::setRoot(SLOPESTER_ASSET_DIR);
    std::vector<vehicle::VehicleTuning> all;
    for (const auto& name : kGarageTunings) {
        auto load = loadVehicleTuning(name);
        ASSERT_TRUE(load.tuning) << name << ": " << load.error;
        all.push_back(*load.tuning);
    }
    const auto& buggy = all.front();
    const auto& truck = all.back();
    // The loop also compares the buggy and the truck with themselves, so the bounds have to
    // include equality.
    for (const auto& t : all) {
        EXPECT_GE(t.mass, buggy.mass) << t.name;
        EXPECT_LE(t.mass, truck.mass) << t.name;
        EXPECT_GE(t.topSpeed, truck.topSpeed) << t.name;
        // Steering gets some slack: a vehicle may exceed the buggy's rate by up to 30 and still
        // pass.
        EXPECT_LE(t.steering.rate, buggy.steering.rate + 30.0f) << t.name;
    }
    // With the buggy's mass of 550 checked above, the truck has to exceed 5500.
    EXPECT_GT(truck.mass, buggy.mass * 10.0f);
}

// An asset folder holding the real base tuning and whatever files a case adds.
class TuningFiles : public ::testing::Test {
protected:
    // The test's name in the path keeps tests of this fixture in separate folders. The directory
    // must exist before the copy, and copy_file throws if its target is already there, so a later
    // run that gets the same path relies on the destructor's clean-up.
    TuningFiles() {
        root_ =
            std::filesystem::temp_directory_path() /
            ("vehicle_tuning_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root_ / "vehicles");
        std::filesystem::copy_file(
            std::filesystem::path(SLOPESTER_ASSET_DIR) / "vehicles/base.json",
            root_ / "vehicles/base.json");
        engine::Assets::setRoot(root_);
    }
    // The root is switched back before the folder is deleted, so the global setting does not point
    // at a removed directory.
    ~TuningFiles() override {
        engine::Assets::setRoot(SLOPESTER_ASSET_DIR);
        std::filesystem::remove_all(root_);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // load that follows. An existing file of that name is replaced, which lets a test swap out the
    // copied base.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(root_ / "vehicles" / (name + ".json")) << text;
    }

    std::filesystem::path root_;
};

// The expected strings are fragments of the message, so its wording may change as long as the
// file, the field and the reason stay in it.
TEST_F(TuningFiles, BadFilesAreRefusedNamingTheFileAndTheField) {
    struct Case {
        const char* name;
        const char* text;  // null: no file
        std::vector<std::string> expect;
    };
    // The field cases override a single value and leave the rest to the valid base, so the error
    // can be tied to that value. Some faults show up just in combination with it: "hunting" sets
    // the downshift point alone and clashes with the base's upshift point. In "wide", going from
    // ratio 8.0 to 1.0 cuts the engine speed to an eighth, which lands below the base's downshift
    // point.
    const Case cases[] = {
        {"nosuch", nullptr, {"nosuch.json"}},
        {"broken", R"({"mass": 900,)", {"broken.json", "line 1"}},
        {"list", R"([1, 2])", {"list.json", "one JSON object"}},
        {"wordy", R"({"mass": "heavy"})", {"wordy.json", "field \"mass\"", "expected a number"}},
        {"soft",
         R"({"suspension": {"stiffness": -3}})",
         {"soft.json", "field \"suspension.stiffness\"", "out of range"}},
        {"light", R"({"mass": 0})", {"light.json", "field \"mass\"", "out of range"}},
        {"turbo",
         R"({"engine": {"turbo": 1.5}})",
         {"turbo.json", "field \"engine.turbo\"", "unknown field"}},
        {"flat", R"({"brakes": 5})", {"flat.json", "field \"brakes\"", "expected an object"}},
        {"sideways", R"({"drive": "left"})", {"sideways.json", "field \"drive\""}},
        {"backwards",
         R"({"engine": {"torqueCurve": [[3000, 100], [2000, 120]]}})",
         {"backwards.json", "field \"engine.torqueCurve\"", "rpm must rise"}},
        {"onePoint",
         R"({"engine": {"torqueCurve": [[3000, 100]]}})",
         {"onePoint.json", "field \"engine.torqueCurve\""}},
        {"climbing",
         R"({"gearbox": {"ratios": [1.0, 2.0]}})",
         {"climbing.json", "field \"gearbox.ratios\"", "gear 2"}},
        {"wide",
         R"({"gearbox": {"ratios": [8.0, 1.0]}})",
         {"wide.json", "field \"gearbox.ratios\"", "below downShiftRpm"}},
        {"hunting",
         R"({"gearbox": {"downShiftRpm": 5500}})",
         {"hunting.json", "field \"gearbox.downShiftRpm\"", "below upShiftRpm"}},
        {"../base", nullptr, {"not a valid tuning name"}},
    };
    for (const Case& c : cases) {
        if (c.text != nullptr) {
            write(c.name, c.text);
        }
        const auto load = loadVehicleTuning(c.name);
        // A failed expectation does not end the loop, so one run reports on the remaining cases as
        // well.
        EXPECT_FALSE(load.tuning) << c.name;
        for (const auto& part : c.expect) {
            EXPECT_THAT(load.error, HasSubstr(part)) << c.name;
        }
    }
}

TEST_F(TuningFiles, AFieldTheBaseLacksIsMissingFromTheBase) {
    // This replaces the full base copied by the fixture. Mass comes from here and top speed from
    // the override, so the other fields have no source, and the error must blame base.json, not
    // partial.json.
    write("base", R"({"mass": 1000})");
    write("partial", R"({"topSpeed": 100})");
    const auto load = loadVehicleTuning("partial");
    EXPECT_FALSE(load.tuning);
    EXPECT_THAT(load.error, HasSubstr("base.json"));
    EXPECT_THAT(load.error, HasSubstr("missing"));
}

class BrokenTuning : public VehicleTest {};

TEST_F(BrokenTuning, ControllerLogsOnceAndStaysInert) {
    json broken = vehicleAt("Buggy", {0, 0.2f, 0});
    // The empty key addresses the prefab's root object, followed by the component and the field to
    // change.
    broken["overrides"] = {{"", {{"VehicleController", {{"tuning", "nosuch"}}}}}};
    loadObjects(json::array({flatGround(), broken}));
    press(engine::KeyCode::UpArrow);
    // Two seconds are 120 frames at 1/60 s, so an error logged on each frame would push the counts
    // below far above one.
    seconds(2.0f);
    EXPECT_FALSE(car()->isDriving());
    EXPECT_EQ(engine::Log::count("[vehicle] VehicleController on \"Car\""), 1u);
    EXPECT_EQ(engine::Log::count("nosuch.json"), 1u);
    // Nothing drives it: it stands where it settled.
    EXPECT_LT(std::abs(position().z), 0.2f);
}

}  // namespace
}  // namespace vehicle_test
