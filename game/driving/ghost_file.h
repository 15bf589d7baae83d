#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/math/math.h"

namespace game {

// One moment of a recorded run: the vehicle root's world pose, the front wheels' steering and
// how far the front and rear wheels have rolled since the run began (radians, not wrapped).
struct GhostSample {
    engine::Vector3 position{0.0f};
    engine::Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float steer = 0.0f;
    float frontSpin = 0.0f;
    float rearSpin = 0.0f;
};

// A level's best run as the ghost plays it back: samples at a fixed rate of run time.
struct GhostRun {
    static constexpr double kSampleRate = 20.0;
    int level = 0;
    int vehicle = 0;  // 1-based, as "Vehicle"
    int timeMs = 0;   // the run's time
    std::vector<GhostSample> samples;
};

// The ghost file: a 48-byte header (magic "SLGH", version, level, vehicle, time, sample count,
// the position grid's origin and step), 15 bytes per sample (position on the run's own 16-bit
// grid, rotation as its three smallest components in 32 bits, steering in 8 bits, wheel roll as
// 16-bit steps from the sample before) and a CRC-32 of everything before it. A 3-minute run is
// about 53 KB.
inline constexpr uint32_t kGhostFileVersion = 1;
inline constexpr size_t kGhostHeaderBytes = 48;
inline constexpr size_t kGhostSampleBytes = 15;
// The longest run a ghost holds: ten minutes of samples. A longer run makes no ghost.
inline constexpr uint32_t kGhostMaxSamples = static_cast<uint32_t>(GhostRun::kSampleRate) * 600;

std::vector<uint8_t> encodeGhost(const GhostRun& run);

// Reads a ghost file's bytes. Refuses (nullopt, with `why`) anything that is not a whole,
// undamaged ghost of this version for `level` (0: any level).
std::optional<GhostRun> decodeGhost(std::span<const uint8_t> bytes, int level, std::string* why);

// Where the ghost of `level` lives in the data directory.
std::filesystem::path ghostPath(const std::filesystem::path& dataDir, int level);

// Replaces the file at `path` so that a kill at any moment leaves the old ghost or the new one:
// a temporary file beside it, flushed to the disk, renamed over it, and the directory flushed.
bool saveGhost(const std::filesystem::path& path, const GhostRun& run, std::string* why);

// The ghost of `level` at `path`, or nullopt: quietly when there is none, with one warning that
// names the file and why when it is refused.
std::optional<GhostRun> loadGhost(const std::filesystem::path& path, int level);

}  // namespace game
