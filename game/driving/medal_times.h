#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math/math.h"

namespace game {

// Medals as stored under "MedalN": each better one is worth more.
enum Medal : int { NoMedal = 0, Bronze = 1, Silver = 2, Gold = 3 };

// The times (ms) a run of one level must reach for each medal: gold <= silver <= bronze.
struct MedalTimes {
    int gold = 0;
    int silver = 0;
    int bronze = 0;
};

// The medal a run of `ms` earns against `times`.
Medal medalFor(const MedalTimes& times, int ms);

// "GOLD", "SILVER", "BRONZE", or "" for none.
const char* medalName(int medal);
// The badge colour of a medal; transparent for none.
engine::Color medalColour(int medal);

// The medal times of every level, from a levels.json document's "levels" list.
class MedalTable {
public:
    // Parses `text`; nullopt with `why` naming the entry when it is not a list of levels with
    // whole, positive, ordered gold, silver and bronze times.
    static std::optional<MedalTable> parse(std::string_view text, std::string* why);
    // Reads the file; a missing or bad one is refused with `why` naming it.
    static std::optional<MedalTable> load(const std::filesystem::path& path, std::string* why);
    // The shipped table (assets/levels.json), read on first use; when it cannot be read the
    // error is logged once and every level plays without medals.
    static const MedalTable& shipped();

    // The times of `level`, or null when the table has none for it.
    const MedalTimes* times(int level) const;
    bool empty() const { return levels_.empty(); }

private:
    std::map<int, MedalTimes> levels_;
};

}  // namespace game
