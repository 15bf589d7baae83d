/*
 * Turns a recorded run into a compact, checksummed byte block and back, and stores that block on
 * disk. encodeGhost() writes a header, fixed-size samples and a trailing CRC; decodeGhost() reads
 * the same fields in the same order, so a change to one needs the same change in the other and a
 * new version number. Positions become steps on a grid fitted to the run, rotations are packed
 * into 32 bits, and wheel spins are stored as differences from the sample before. saveGhost()
 * replaces the file through a temporary one, and loadGhost() limits the size before it reads and
 * decodes.
 */
#include "game/driving/ghost_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>

#include "engine/core/log.h"
#include "game/progress/progress_keys.h"

namespace game {
namespace {

constexpr std::array<uint8_t, 4> kMagic{'S', 'L', 'G', 'H'};
constexpr float kSmallest = 0.70710678f;  // no other component of a unit quaternion is larger
constexpr float kSteerRange = 1.0f;       // radians either way
// A step is stored in 16 bits, so one sample can carry at most 32767 / 256, about 128 radians of
// spin.
constexpr float kSpinSteps = 256.0f;      // per radian

// The common reflected CRC-32, one table lookup per byte. The table is built on the first call and
// kept. Empty input gives 0, as the initial and final inversions cancel out.
uint32_t crc32(std::span<const uint8_t> bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
        c = table[(c ^ b) & 0xFFu] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

// Appends values low byte first whatever the host's byte order: 0x1234 is stored as 34 12. It
// holds a reference, so the vector must outlive it.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void f32(float v) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }

private:
    std::vector<uint8_t>& out_;
};

// Mirror of Writer. It does not check for the end of the input, so the caller must have checked
// the length first.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> in) : in_(in) {}
    uint8_t u8() { return in_[at_++]; }
    uint16_t u16() {
        // Read in a statement of its own because C++ does not fix the order in which the operands
        // of | are evaluated, and the low byte must come first. u32() does the same with its
        // halves.
        const uint16_t lo = u8();
        return static_cast<uint16_t>(lo | (u8() << 8));
    }
    uint32_t u32() {
        const uint32_t lo = u16();
        return lo | (static_cast<uint32_t>(u16()) << 16);
    }
    float f32() {
        const uint32_t bits = u32();
        float v = 0.0f;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

private:
    std::span<const uint8_t> in_;
    size_t at_ = 0;
};

// Nearest grid step for a coordinate: with origin 10 and step 0.01, 12.344 becomes 234 and reads
// back as 12.34. The clamp keeps rounding at the far edge from wrapping round to 0.
uint16_t toGrid(float value, float origin, float step) {
    // The step is 0 on an axis where the vehicle did not move; dividing by it would give NaN. Grid
    // value 0 reads back as the origin, which is the right coordinate there.
    if (step <= 0.0f) {
        return 0;
    }
    const float q = std::round((value - origin) / step);
    return static_cast<uint16_t>(std::clamp(q, 0.0f, 65535.0f));
}

// Drops the component of largest magnitude, which the unit length lets unpackRotation() work out
// again. Its index goes in the top 2 bits and the other three, in x, y, z, w order, take 10 bits
// each.
uint32_t packRotation(engine::Quaternion q) {
    q = glm::normalize(q);
    float c[4] = {q.x, q.y, q.z, q.w};
    int largest = 0;
    for (int i = 1; i < 4; ++i) {
        if (std::fabs(c[i]) > std::fabs(c[largest])) {
            largest = i;
        }
    }
    // q and -q are the same rotation, so flipping all signs to make the dropped component positive
    // loses nothing and saves storing its sign.
    const float sign = c[largest] < 0.0f ? -1.0f : 1.0f;
    uint32_t packed = static_cast<uint32_t>(largest) << 30;
    int shift = 20;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) {
            continue;
        }
        const float unit = std::clamp(c[i] * sign / kSmallest, -1.0f, 1.0f);
        // Maps -1..1 to 0..1023. Zero falls at 511.5 and rounds to 512, which reads back as about
        // 0.0007, so even an identity rotation returns slightly off.
        const auto v = static_cast<uint32_t>(std::lround((unit * 0.5f + 0.5f) * 1023.0f));
        packed |= v << shift;
        shift -= 10;
    }
    return packed;
}

engine::Quaternion unpackRotation(uint32_t packed) {
    const int largest = static_cast<int>(packed >> 30);
    float c[4] = {};
    float sum = 0.0f;
    int shift = 20;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) {
            continue;
        }
        const float v = static_cast<float>((packed >> shift) & 1023u);
        c[i] = (v / 1023.0f - 0.5f) * 2.0f * kSmallest;
        sum += c[i] * c[i];
        shift -= 10;
    }
    // The stored three can have squares adding up to more than 1, and the max() then avoids the
    // square root of a negative number.
    c[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
    // The constructor takes w first, while c holds x, y, z, w.
    return glm::normalize(engine::Quaternion(c[3], c[0], c[1], c[2]));
}

// Measures the step from what the reader will have added up so far, not from the previous true
// angle, so rounding errors do not pile up. For targets 0.01 and 0.02 the steps are 3 and then 2,
// giving 5 / 256 = 0.0195; separate differences would give 3 and 3, or 0.0234. A clamped step is
// caught up by later samples.
int16_t spinStep(float target, float& decoded) {
    const float q = std::round((target - decoded) * kSpinSteps);
    const auto step = static_cast<int16_t>(std::clamp(q, -32767.0f, 32767.0f));
    decoded += static_cast<float>(step) / kSpinSteps;
    return step;
}

// Call it straight after the failure, before another system call can overwrite errno.
std::string errnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// write() may accept fewer bytes than asked or be interrupted by a signal, so the loop goes on
// from where it stopped. A result of 0 counts as failure, as retrying it could loop forever.
bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::vector<uint8_t> encodeGhost(const GhostRun& run) {
    engine::Vector3 lo(0.0f);
    engine::Vector3 hi(0.0f);
    if (!run.samples.empty()) {
        // The box starts from the first sample rather than zero, or a run far from the world
        // origin would get a needlessly coarse grid.
        lo = hi = run.samples.front().position;
        for (const GhostSample& s : run.samples) {
            lo = glm::min(lo, s.position);
            hi = glm::max(hi, s.position);
        }
    }
    const engine::Vector3 step = (hi - lo) / 65535.0f;

    std::vector<uint8_t> out;
    // The writes below come to 48 bytes before the samples and 15 for each sample. The two
    // constants must agree with that, because decodeGhost() works out the expected length from
    // them.
    out.reserve(kGhostHeaderBytes + run.samples.size() * kGhostSampleBytes + 4);
    Writer w(out);
    for (uint8_t b : kMagic) {
        w.u8(b);
    }
    w.u32(kGhostFileVersion);
    w.u32(static_cast<uint32_t>(run.level));
    w.u32(static_cast<uint32_t>(run.vehicle));
    w.u32(static_cast<uint32_t>(std::max(run.timeMs, 0)));
    w.u32(static_cast<uint32_t>(run.samples.size()));
    for (int i = 0; i < 3; ++i) {
        w.f32(lo[i]);
    }
    for (int i = 0; i < 3; ++i) {
        w.f32(step[i]);
    }
    float front = 0.0f;
    float rear = 0.0f;
    for (const GhostSample& s : run.samples) {
        for (int i = 0; i < 3; ++i) {
            w.u16(toGrid(s.position[i], lo[i], step[i]));
        }
        w.u32(packRotation(s.rotation));
        const float steer = std::clamp(s.steer / kSteerRange, -1.0f, 1.0f);
        // Gives 127 steps to either side: a steer of 0.5 becomes 64 and reads back as about 0.504.
        // Angles beyond 1 radian are stored as 1.
        w.u8(static_cast<uint8_t>(static_cast<int8_t>(std::lround(steer * 127.0f))));
        w.u16(static_cast<uint16_t>(spinStep(s.frontSpin, front)));
        w.u16(static_cast<uint16_t>(spinStep(s.rearSpin, rear)));
    }
    // The checksum is worked out before u32() appends anything, so it covers everything but
    // itself.
    w.u32(crc32(out));
    return out;
}

std::optional<GhostRun> decodeGhost(std::span<const uint8_t> bytes, int level, std::string* why) {
    auto refuse = [why](std::string text) -> std::optional<GhostRun> {
        if (why != nullptr) {
            *why = std::move(text);
        }
        return std::nullopt;
    };
    // Comes first because Reader does not check bounds and the subtractions of 4 further down must
    // not wrap.
    if (bytes.size() < kGhostHeaderBytes + 4) {
        return refuse("too short for a ghost (" + std::to_string(bytes.size()) + " bytes)");
    }
    if (!std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
        return refuse("not a ghost file");
    }
    Reader r(bytes.subspan(kMagic.size()));
    const uint32_t version = r.u32();
    if (version != kGhostFileVersion) {
        return refuse("version " + std::to_string(version) + ", not " +
                      std::to_string(kGhostFileVersion));
    }
    const uint32_t fileLevel = r.u32();
    const uint32_t vehicle = r.u32();
    const uint32_t timeMs = r.u32();
    const uint32_t count = r.u32();
    // Worked out in 64 bits so that a huge count cannot overflow into a length that happens to
    // match. Once it matches, the sample loop cannot read past the end.
    const uint64_t expected = kGhostHeaderBytes + uint64_t{count} * kGhostSampleBytes + 4;
    if (expected != bytes.size()) {
        return refuse(std::to_string(count) + " samples do not fill its " +
                      std::to_string(bytes.size()) + " bytes");
    }
    const size_t body = bytes.size() - 4;
    Reader tail(bytes.subspan(body));
    if (tail.u32() != crc32(bytes.first(body))) {
        return refuse("damaged (checksum)");
    }
    // Level 0 accepts a ghost from any level.
    if (level != 0 && fileLevel != static_cast<uint32_t>(level)) {
        return refuse("recorded on level " + std::to_string(fileLevel) + ", not " +
                      std::to_string(level));
    }
    if (vehicle < 1 || vehicle > static_cast<uint32_t>(keys::kVehicleCount)) {
        return refuse("vehicle " + std::to_string(vehicle) + " is not one of the game's");
    }
    if (count == 0 || count > kGhostMaxSamples || timeMs > static_cast<uint32_t>(INT_MAX)) {
        return refuse("a run of " + std::to_string(count) + " samples and " +
                      std::to_string(timeMs) + " ms cannot be driven");
    }
    engine::Vector3 origin;
    engine::Vector3 step;
    for (int i = 0; i < 3; ++i) {
        origin[i] = r.f32();
    }
    for (int i = 0; i < 3; ++i) {
        step[i] = r.f32();
    }
    // The far corner is tested too: origin and step can both be finite while their sum over 65535
    // steps is not. After this, any 16-bit grid value gives a finite position.
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(origin[i]) || !std::isfinite(step[i]) || step[i] < 0.0f ||
            !std::isfinite(origin[i] + step[i] * 65535.0f)) {
            return refuse("its position grid is not a finite box");
        }
    }

    GhostRun run;
    run.level = static_cast<int>(fileLevel);
    run.vehicle = static_cast<int>(vehicle);
    run.timeMs = static_cast<int>(timeMs);
    run.samples.resize(count);
    float front = 0.0f;
    float rear = 0.0f;
    for (GhostSample& s : run.samples) {
        for (int i = 0; i < 3; ++i) {
            s.position[i] = origin[i] + static_cast<float>(r.u16()) * step[i];
        }
        s.rotation = unpackRotation(r.u32());
        s.steer = static_cast<float>(static_cast<int8_t>(r.u8())) / 127.0f * kSteerRange;
        // Adds up the signed differences in the same way as spinStep(), so front and rear must
        // start at 0 here as they do in encodeGhost().
        front += static_cast<float>(static_cast<int16_t>(r.u16())) / kSpinSteps;
        rear += static_cast<float>(static_cast<int16_t>(r.u16())) / kSpinSteps;
        s.frontSpin = front;
        s.rearSpin = rear;
    }
    return run;
}

std::filesystem::path ghostPath(const std::filesystem::path& dataDir, int level) {
    return dataDir / ("level-" + std::to_string(level) + ".ghost");
}

bool saveGhost(const std::filesystem::path& path, const GhostRun& run, std::string* why) {
    auto fail = [why](std::string text) {
        if (why != nullptr) {
            *why = std::move(text);
        }
        return false;
    };
    const std::vector<uint8_t> bytes = encodeGhost(run);
    // The temporary file sits in the same directory because rename() replaces a file in one step
    // only within one file system. Until then the old ghost stays untouched.
    std::filesystem::path temp = path;
    temp += ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return fail(errnoText("cannot create " + temp.string()));
    }
    // The data is synced before the rename, so that a power cut cannot leave the final name on a
    // file whose contents did not reach the disk.
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // The text is taken now because close() may change errno.
    const std::string writeError = written ? "" : errnoText("cannot write " + temp.string());
    if (::close(fd) != 0 && written) {
        return fail(errnoText("cannot write " + temp.string()));
    }
    if (!written) {
        ::unlink(temp.c_str());
        return fail(writeError);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string error = errnoText("cannot replace " + path.string());
        ::unlink(temp.c_str());
        return fail(error);
    }
    // The rename itself reaches the disk only with its directory.
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    // The new ghost is already in place here, so failing to open or sync the directory does not
    // turn the save into a failure.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

std::optional<GhostRun> loadGhost(const std::filesystem::path& path, int level) {
    std::error_code ec;
    // A level without a ghost is normal and gives no warning, unlike the refusals below.
    if (!std::filesystem::exists(path, ec)) {
        return std::nullopt;
    }
    auto refuse = [&path](const std::string& why) -> std::optional<GhostRun> {
        engine::Log::warning("GhostCar: ghost file " + path.string() + " refused: " + why);
        return std::nullopt;
    };
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        return refuse("it cannot be read (" + ec.message() + ")");
    }
    const uintmax_t largest =
        kGhostHeaderBytes + uintmax_t{kGhostMaxSamples} * kGhostSampleBytes + 4;
    // Checked before the buffer is allocated, so an oversized file cannot claim memory for its
    // full length.
    if (size > largest) {
        return refuse("too large for a ghost (" + std::to_string(size) + " bytes)");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        return refuse("it cannot be read");
    }
    std::string why;
    std::optional<GhostRun> run = decodeGhost(bytes, level, &why);
    if (!run) {
        return refuse(why);
    }
    return run;
}

}  // namespace game
