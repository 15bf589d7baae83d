/*
 * Reads the medal times of the levels from JSON and rates run times against them. load reads a
 * file and hands its text to parse, which accepts the whole document or nothing; shipped keeps one
 * loaded table for the process. The order gold <= silver <= bronze, enforced in parse, is what
 * lets medalFor test from the best medal down.
 */
#include "game/driving/medal_times.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "engine/core/assets.h"
#include "engine/core/log.h"

namespace game {
namespace {

bool positiveInt(const nlohmann::json& entry, const char* name, int& out) {
    const auto it = entry.find(name);
    // Strings and numbers written with a fraction, even 60000.0, are refused.
    if (it == entry.end() || !it->is_number_integer()) {
        return false;
    }
    const long long value = it->get<long long>();
    // Checked in the wider type, since narrowing first could turn a value that is too large into a
    // plausible one.
    if (value < 1 || value > INT32_MAX) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

}  // namespace

// A time equal to a limit earns that medal: with gold 60000 and silver 70000, 60000 ms is gold and
// 60001 is silver.
Medal medalFor(const MedalTimes& times, int ms) {
    if (ms <= times.gold) {
        return Gold;
    }
    if (ms <= times.silver) {
        return Silver;
    }
    return ms <= times.bronze ? Bronze : NoMedal;
}

const char* medalName(int medal) {
    switch (medal) {
        case Gold:
            return "GOLD";
        case Silver:
            return "SILVER";
        case Bronze:
            return "BRONZE";
        default:
            return "";
    }
}

engine::Color medalColour(int medal) {
    switch (medal) {
        case Gold:
            return {1.0f, 0.79f, 0.16f};
        case Silver:
            return {0.79f, 0.83f, 0.87f};
        case Bronze:
            return {0.82f, 0.54f, 0.29f};
        default:
            return {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

std::optional<MedalTable> MedalTable::parse(std::string_view text, std::string* why) {
    // The last argument turns exceptions off; bad syntax comes back as a discarded value, tested
    // next.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("levels") ||
        !doc["levels"].is_array()) {
        *why = "it is not a JSON object with a \"levels\" list";
        return std::nullopt;
    }
    MedalTable table;
    size_t index = 0;
    for (const nlohmann::json& entry : doc["levels"]) {
        // Counts from zero, so the first entry is named levels[0].
        const std::string at = "levels[" + std::to_string(index++) + "]";
        int level = 0;
        MedalTimes t;
        if (!entry.is_object() || !positiveInt(entry, "level", level) ||
            !positiveInt(entry, "gold", t.gold) || !positiveInt(entry, "silver", t.silver) ||
            !positiveInt(entry, "bronze", t.bronze)) {
            *why = at + " needs whole, positive \"level\", \"gold\", \"silver\" and \"bronze\"";
            return std::nullopt;
        }
        if (t.gold > t.silver || t.silver > t.bronze) {
            *why = at + " must have gold <= silver <= bronze";
            return std::nullopt;
        }
        // emplace does not replace an existing key, so a repeated level is caught here and not
        // silently overwritten.
        if (!table.levels_.emplace(level, t).second) {
            *why = at + " repeats level " + std::to_string(level);
            return std::nullopt;
        }
    }
    return table;
}

std::optional<MedalTable> MedalTable::load(const std::filesystem::path& path, std::string* why) {
    std::string error;
    const std::optional<std::string> text = engine::Assets::readText(path, &error);
    if (!text) {
        *why = error;
        return std::nullopt;
    }
    std::optional<MedalTable> table = parse(*text, &error);
    // parse knows nothing of the file, so its path is added here.
    if (!table) {
        *why = path.string() + ": " + error;
    }
    return table;
}

const MedalTable& MedalTable::shipped() {
    // Read-only data of the build, the same for every run of the process.
    static const MedalTable table = [] {
        // Runs once, even when several threads ask first together. A failure is kept as well: the
        // empty table stays for the life of the process and the file is not tried again.
        std::string why;
        std::optional<MedalTable> loaded = load(engine::Assets::root() / "levels.json", &why);
        if (!loaded) {
            engine::Log::error("medal times cannot be read, levels give no medals: " + why);
            return MedalTable{};
        }
        return *loaded;
    }();
    return table;
}

const MedalTimes* MedalTable::times(int level) const {
    const auto it = levels_.find(level);
    // Points into the table's map, so it is valid only as long as the table is.
    return it != levels_.end() ? &it->second : nullptr;
}

}  // namespace game
