/*
 * Covers a ghost run from recording to playback. The recorder turns uneven frames into samples
 * 0.05 s apart, the encoder packs them into bytes, and loading checks those bytes before any pose
 * is used. Playback then blends between neighbouring samples. Most inputs come from one generated
 * winding run, whose level, vehicle and length are varied to make good files and bad ones. File
 * tests work in a temporary folder and read the captured log to see what was reported.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/driving/ghost_file.h"
#include "game/driving/ghost_track.h"

namespace {

using engine::Quaternion;
using engine::Vector3;
using game::GhostRun;
using game::GhostSample;

// A run that climbs and turns, its wheels rolling faster than half a turn per sample.
GhostRun windingRun(int level, int vehicle, size_t count) {
    GhostRun run;
    run.level = level;
    run.vehicle = vehicle;
    // One sample stands for 50 ms, which matches the 20 samples per second used for t below.
    run.timeMs = static_cast<int>(count * 50);
    for (size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / 20.0f;
        GhostSample s;
        s.position = Vector3(std::sin(t * 0.1f) * 300.0f, 40.0f + t * 2.0f, t * 25.0f - 900.0f);
        s.rotation = glm::angleAxis(t * 0.3f, glm::normalize(Vector3(0.2f, 1.0f, 0.1f)));
        s.steer = std::sin(t) * 0.5f;
        // 70 radians per second is 3.5 per sample, more than half a turn. An angle wrapped to one
        // turn could then be read as rolling backwards, so the spin has to survive as a running
        // total.
        s.frontSpin = t * 70.0f;
        s.rearSpin = t * 72.0f;
        run.samples.push_back(s);
    }
    return run;
}

float angleBetween(const Quaternion& a, const Quaternion& b) {
    // A quaternion and its negative are the same rotation, hence the absolute value. The cap at 1
    // matters because rounding can push the dot product slightly above it, and acos would then
    // give NaN.
    return 2.0f * std::acos(std::min(1.0f, std::fabs(glm::dot(a, b))));
}

TEST(GhostFile, RoundTripKeepsEveryPoseCloseAndThreeMinutesFitIn64K) {
    // Three minutes make 3600 samples, so the limit of 65536 bytes leaves about 18 bytes for each,
    // header included.
    const GhostRun run = windingRun(3, 5, 3 * 60 * 20);
    const std::vector<uint8_t> bytes = game::encodeGhost(run);
    EXPECT_LE(bytes.size(), 64u * 1024u);

    std::string why;
    const std::optional<GhostRun> back = game::decodeGhost(bytes, 3, &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->level, 3);
    EXPECT_EQ(back->vehicle, 5);
    EXPECT_EQ(back->timeMs, run.timeMs);
    // Checked before the loop, which indexes both lists by the same position.
    ASSERT_EQ(back->samples.size(), run.samples.size());
    for (size_t i = 0; i < run.samples.size(); ++i) {
        const GhostSample& a = run.samples[i];
        const GhostSample& b = back->samples[i];
        ASSERT_LT(glm::length(a.position - b.position), 0.05f) << i;
        ASSERT_LT(angleBetween(a.rotation, b.rotation), 0.005f) << i;
        ASSERT_NEAR(a.steer, b.steer, 0.01f) << i;
        // Roll is stored as steps; the steps must not drift over three minutes.
        ASSERT_NEAR(a.frontSpin, b.frontSpin, 0.01f) << i;
        ASSERT_NEAR(a.rearSpin, b.rearSpin, 0.01f) << i;
    }
}

TEST(GhostFile, StandingStillRunRoundTrips) {
    GhostRun run = windingRun(1, 1, 1);
    // Four copies of one sample give a run with no extent on any axis and no wheel movement
    // between samples.
    run.samples.resize(4, run.samples.front());
    std::string why;
    const std::optional<GhostRun> back = game::decodeGhost(game::encodeGhost(run), 1, &why);
    ASSERT_TRUE(back) << why;
    EXPECT_LT(glm::length(back->samples[3].position - run.samples[0].position), 1e-3f);
}

class GhostDir : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "ghost-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // Keeps expected warnings off the terminal; the captured entries are still there to be
        // counted. Teardown turns the output back on for later tests.
        engine::Log::setStderrEnabled(false);
        engine::Log::clearCapture();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        engine::Log::setStderrEnabled(true);
    }
    void write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    size_t warnings() const {
        size_t n = 0;
        for (const engine::LogEntry& e : engine::Log::entries()) {
            // Only warnings count, so entries at other levels do not disturb the totals.
            n += e.level == engine::LogLevel::Warning ? 1 : 0;
        }
        return n;
    }
    std::filesystem::path dir;
};

TEST_F(GhostDir, SavedGhostLoadsAndReplacesTheOldOne) {
    const std::filesystem::path path = game::ghostPath(dir, 2);
    std::string why;
    ASSERT_TRUE(game::saveGhost(path, windingRun(2, 1, 100), &why)) << why;
    // The second run differs in vehicle and is shorter, so anything left over from the first would
    // show in the loaded result. No temporary file may remain beside it either.
    ASSERT_TRUE(game::saveGhost(path, windingRun(2, 4, 60), &why)) << why;
    const std::optional<GhostRun> back = game::loadGhost(path, 2);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->vehicle, 4);
    EXPECT_EQ(back->samples.size(), 60u);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
    EXPECT_EQ(warnings(), 0u);
}

TEST_F(GhostDir, MissingGhostIsQuiet) {
    // Having no ghost yet is a normal state: the result is empty and nothing is logged.
    EXPECT_FALSE(game::loadGhost(game::ghostPath(dir, 1), 1));
    EXPECT_EQ(warnings(), 0u);
}

TEST_F(GhostDir, SaveIntoAMissingDirectoryFailsWithTheReason) {
    std::string why;
    // Saving does not create the folder; it fails, and the reason has to contain the path's
    // missing part.
    EXPECT_FALSE(game::saveGhost(dir / "gone" / "level-1.ghost", windingRun(1, 1, 5), &why));
    EXPECT_NE(why.find("gone"), std::string::npos) << why;
}

// Writes a 32-bit little-endian value at `at`.
void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    // The lowest byte goes first: 41 is written as 41, 0, 0, 0. The caller must leave four bytes
    // of room from the given position.
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
}

TEST_F(GhostDir, DamagedOrForeignFilesAreRefusedWithOneWarningNamingFileAndReason) {
    const std::vector<uint8_t> good = game::encodeGhost(windingRun(1, 2, 40));
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<uint8_t> noise(900);
    for (uint8_t& b : noise) {
        b = static_cast<uint8_t>(random());
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    auto edited = [&good](auto edit) {
        // Each edit works on its own copy, so the changes do not add up from row to row.
        std::vector<uint8_t> b = good;
        edit(b);
        return b;
    };
    // The expected reasons also fix which check speaks first: a changed version or count is
    // reported as such, not as a bad checksum. The rows for level 9, vehicle 0 and no samples come
    // straight from the encoder, so they are well formed and must be refused for their content.
    const Case cases[] = {
        {"empty", {}, "too short"},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 20), "do not fill"},
        {"wrong magic", edited([](auto& b) { b[0] = 'X'; }), "not a ghost file"},
        {"newer version", edited([](auto& b) { put32(b, 4, 2); }), "version 2"},
        {"flipped sample bit", edited([](auto& b) { b[100] ^= 0x10; }), "checksum"},
        {"count past the data", edited([](auto& b) { put32(b, 20, 41); }), "do not fill"},
        {"other level", game::encodeGhost(windingRun(9, 2, 40)), "level 9"},
        {"vehicle 0", game::encodeGhost(windingRun(1, 0, 40)), "vehicle 0"},
        {"no samples", game::encodeGhost(windingRun(1, 2, 0)), "0 samples"},
        {"random bytes", noise, "not a ghost file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the log per case lets the count below mean one warning for this file, and makes
        // the last entry the one to inspect.
        engine::Log::clearCapture();
        const std::filesystem::path path = game::ghostPath(dir, 1);
        write(path, c.bytes);
        EXPECT_FALSE(game::loadGhost(path, 1));
        ASSERT_EQ(warnings(), 1u);
        const std::string line = engine::Log::entries().back().text;
        EXPECT_NE(line.find(path.string()), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    }
}

TEST(GhostPlayback, InterpolatesBetweenSamplesAndHoldsTheEnds) {
    GhostSample a;
    a.position = Vector3(0.0f, 0.0f, 0.0f);
    a.steer = 0.0f;
    a.frontSpin = 10.0f;
    GhostSample b = a;
    b.position = Vector3(2.0f, 0.0f, 4.0f);
    b.rotation = glm::angleAxis(1.0f, Vector3(0.0f, 1.0f, 0.0f));
    b.steer = 0.4f;
    b.frontSpin = 14.0f;
    const std::vector<GhostSample> samples{a, b};

    // Samples lie 0.05 s apart, so the blend is 0.0125 / 0.05 = 0.25. The front spin goes from 10
    // towards 14 and reaches 11, and the rotation reaches a quarter of one radian.
    const GhostSample mid = game::ghostPoseAt(samples, 0.0125);  // a quarter of the way
    EXPECT_NEAR(mid.position.x, 0.5f, 1e-4f);
    EXPECT_NEAR(mid.position.z, 1.0f, 1e-4f);
    EXPECT_NEAR(mid.steer, 0.1f, 1e-4f);
    EXPECT_NEAR(mid.frontSpin, 11.0f, 1e-4f);
    EXPECT_NEAR(angleBetween(mid.rotation, glm::angleAxis(0.25f, Vector3(0, 1, 0))), 0.0f, 1e-3f);

    // Times outside the recording hold the first or last pose; nothing is extrapolated.
    EXPECT_EQ(game::ghostPoseAt(samples, -1.0).position, a.position);
    EXPECT_EQ(game::ghostPoseAt(samples, 99.0).position, b.position);
}

TEST(GhostPlayback, RotationBlendsTheShortWayWhateverTheQuaternionsSign) {
    GhostSample a;
    GhostSample b;
    // The negated quaternion is the same turn of 0.2 radians, but its dot product with a's
    // rotation is negative. Blending without allowing for the sign would swing the long way round
    // instead of passing through 0.1.
    b.rotation = -glm::angleAxis(0.2f, Vector3(0.0f, 1.0f, 0.0f));
    const GhostSample mid = game::blendPoses(a, b, 0.5f);
    EXPECT_NEAR(angleBetween(mid.rotation, glm::angleAxis(0.1f, Vector3(0, 1, 0))), 0.0f, 1e-3f);
}

TEST(GhostRecorder, SamplesLandOnTheirExactMomentsBetweenUnevenFrames) {
    game::GhostRecorder recorder(100);
    // The vehicle moves 10 m/s along x; frames every 0.03 s miss every sample's moment.
    for (int frame = 0; frame <= 20; ++frame) {
        GhostSample pose;
        const double t = frame * 0.03;
        pose.position = Vector3(static_cast<float>(t * 10.0), 0.0f, 0.0f);
        // The sample due at 0.05 s falls between the frames at 0.03 and 0.06. Two thirds of the
        // way from 0.3 m to 0.6 m gives 0.5 m, the value expected for sample 1.
        recorder.add(t, pose);
    }
    ASSERT_EQ(recorder.samples().size(), 13u);  // 0, 0.05, ... 0.6
    for (size_t i = 0; i < recorder.samples().size(); ++i) {
        EXPECT_NEAR(recorder.samples()[i].position.x, static_cast<float>(i) * 0.5f, 1e-4f) << i;
    }
}

TEST(GhostRecorder, ARunPastTheBufferStopsAndSaysSo) {
    game::GhostRecorder recorder(10);
    // The frames reach 0.98 s, which would take 20 samples, twice what the buffer holds. The first
    // ten stay, the overflow is flagged, and clearing resets both so the recorder can be used
    // again.
    for (int frame = 0; frame < 60; ++frame) {
        recorder.add(frame / 60.0, GhostSample{});
    }
    EXPECT_TRUE(recorder.overflowed());
    EXPECT_EQ(recorder.samples().size(), 10u);
    recorder.clear();
    EXPECT_FALSE(recorder.overflowed());
    EXPECT_TRUE(recorder.samples().empty());
}

}  // namespace
