/*
 * Turns a vehicle's JSON settings into a VehicleTuning, or into one line of text saying what is
 * wrong. loadVehicleTuning reads and checks the base document, does the same with the vehicle's
 * own file and lays that over the base; build then copies the merged document into the struct and
 * tests the rules that tie fields together. Both files are checked before they are merged, so an
 * error can name the file it came from, and the origin map carries that knowledge on to the later
 * checks. Helpers report trouble by throwing TuningError, which loadVehicleTuning turns into text.
 */
#include "vehicle/vehicle_tuning.h"

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/assets.h"
#include "engine/core/scene_document.h"

namespace vehicle {
namespace {

using nlohmann::json;

// A value that cannot be used, with the file it came from and its dotted field path.
struct TuningError {
    // May be empty, in which case loadVehicleTuning leaves it out of the text.
    std::string file;
    std::string field;
    std::string message;
};

// One row serves three steps: checkFile finds it by path, checkNumber tests its range, and build
// demands that the merged document has it. Adding a row therefore makes the field mandatory for a
// tuning to load.
struct NumberField {
    const char* path;
    float min;
    // The maximum itself is allowed.
    float max;
    bool minOpen;  // the minimum itself is not allowed
    // Returns the member by reference, so build can write through the same row that gave the
    // range.
    float& (*ref)(VehicleTuning&);
};

// Every number a tuning holds, with the range that keeps the simulation sane.
const NumberField kNumbers[] = {
    {"mass", 0, 100000, true, [](VehicleTuning& t) -> float& { return t.mass; }},
    {"topSpeed", 0, 400, true, [](VehicleTuning& t) -> float& { return t.topSpeed; }},
    {"reverseTopSpeed", 0, 100, true, [](VehicleTuning& t) -> float& { return t.reverseTopSpeed; }},
    {"engine.idleRpm", 100, 20000, false,
     [](VehicleTuning& t) -> float& { return t.engine.idleRpm; }},
    {"engine.maxRpm", 500, 25000, false,
     [](VehicleTuning& t) -> float& { return t.engine.maxRpm; }},
    {"gearbox.reverseRatio", 0, 50, true,
     [](VehicleTuning& t) -> float& { return t.gearbox.reverseRatio; }},
    {"gearbox.finalDrive", 0, 50, true,
     [](VehicleTuning& t) -> float& { return t.gearbox.finalDrive; }},
    {"gearbox.upShiftRpm", 0, 25000, true,
     [](VehicleTuning& t) -> float& { return t.gearbox.upShiftRpm; }},
    {"gearbox.downShiftRpm", 0, 25000, true,
     [](VehicleTuning& t) -> float& { return t.gearbox.downShiftRpm; }},
    {"gearbox.shiftTime", 0, 2, false,
     [](VehicleTuning& t) -> float& { return t.gearbox.shiftTime; }},
    {"gearbox.efficiency", 0, 1, true,
     [](VehicleTuning& t) -> float& { return t.gearbox.efficiency; }},
    {"brakes.force", 0, 1e6f, false, [](VehicleTuning& t) -> float& { return t.brakes.force; }},
    {"brakes.frontBias", 0, 1, false,
     [](VehicleTuning& t) -> float& { return t.brakes.frontBias; }},
    {"brakes.handbrakeForce", 0, 1e6f, false,
     [](VehicleTuning& t) -> float& { return t.brakes.handbrakeForce; }},
    {"brakes.handbrakeGrip", 0, 1, false,
     [](VehicleTuning& t) -> float& { return t.brakes.handbrakeGrip; }},
    {"brakes.reverseEngageSpeed", 0, 30, false,
     [](VehicleTuning& t) -> float& { return t.brakes.reverseEngageSpeed; }},
    {"brakes.stopForce", 0, 1e6f, false,
     [](VehicleTuning& t) -> float& { return t.brakes.stopForce; }},
    {"brakes.coastForce", 0, 1e6f, false,
     [](VehicleTuning& t) -> float& { return t.brakes.coastForce; }},
    {"steering.lowSpeedLock", 0, 60, true,
     [](VehicleTuning& t) -> float& { return t.steering.lowSpeedLock; }},
    {"steering.highSpeedLock", 0, 60, true,
     [](VehicleTuning& t) -> float& { return t.steering.highSpeedLock; }},
    {"steering.fadeSpeed", 0, 400, true,
     [](VehicleTuning& t) -> float& { return t.steering.fadeSpeed; }},
    {"steering.rate", 0, 2000, true, [](VehicleTuning& t) -> float& { return t.steering.rate; }},
    {"suspension.restLength", 0, 3, true,
     [](VehicleTuning& t) -> float& { return t.suspension.restLength; }},
    {"suspension.travel", 0, 3, true,
     [](VehicleTuning& t) -> float& { return t.suspension.travel; }},
    {"suspension.stiffness", 0, 500, true,
     [](VehicleTuning& t) -> float& { return t.suspension.stiffness; }},
    {"suspension.compressionDamping", 0, 5, false,
     [](VehicleTuning& t) -> float& { return t.suspension.compressionDamping; }},
    {"suspension.reboundDamping", 0, 5, false,
     [](VehicleTuning& t) -> float& { return t.suspension.reboundDamping; }},
    {"tyres.grip", 0, 10, true, [](VehicleTuning& t) -> float& { return t.tyres.grip; }},
    {"tyres.radius", 0, 3, true, [](VehicleTuning& t) -> float& { return t.tyres.radius; }},
    {"stability.rollInfluence", 0, 1, false,
     [](VehicleTuning& t) -> float& { return t.stability.rollInfluence; }},
    {"stability.antiRollFront", 0, 10, false,
     [](VehicleTuning& t) -> float& { return t.stability.antiRollFront; }},
    {"stability.antiRollRear", 0, 10, false,
     [](VehicleTuning& t) -> float& { return t.stability.antiRollRear; }},
    {"stability.downforce", 0, 1000, false,
     [](VehicleTuning& t) -> float& { return t.stability.downforce; }},
    {"stability.airDrag", 0, 1000, false,
     [](VehicleTuning& t) -> float& { return t.stability.airDrag; }},
};

// Top-level names that must hold an object. A number whose path starts with a new group needs that
// group here too, or checkFile rejects the group as an unknown field.
const char* const kGroups[] = {"engine",     "gearbox", "brakes",   "steering",
                               "suspension", "tyres",   "stability"};
// These three fields are not single numbers, so they have no row in kNumbers; checkFile and build
// handle each by name.
const char* const kDrive = "drive";
const char* const kCurve = "engine.torqueCurve";
const char* const kRatios = "gearbox.ratios";
// The message in checkRatios spells this limit out as 10, so the two must change together.
constexpr size_t kMaxGears = 10;

// Keeps error lines short: text over 40 characters is cut to its first 37 plus three dots, which
// makes 40 again.
std::string describe(const json& v) {
    std::string s = v.dump();
    return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

// A stream drops trailing zeros, so 0.5 prints as 0.5, where std::to_string would give 0.500000.
std::string formatNumber(float f) {
    std::ostringstream out;
    out << f;
    return out.str();
}

// Matches the whole dotted path, so "idleRpm" without its group finds nothing. The result points
// into the static table and stays valid.
const NumberField* findNumber(std::string_view path) {
    for (const NumberField& f : kNumbers) {
        if (path == f.path) {
            return &f;
        }
    }
    return nullptr;
}

bool isGroup(std::string_view path) {
    for (const char* g : kGroups) {
        if (path == g) {
            return true;
        }
    }
    return false;
}

// Tests type before range, because reading a string or an object as a double would throw a JSON
// exception instead of a TuningError.
void checkNumber(const NumberField& f, const json& v, const std::string& file) {
    if (!v.is_number()) {
        throw TuningError{file, f.path, "expected a number, got " + describe(v)};
    }
    const double d = v.get<double>();
    // With an open minimum the bound itself fails: a mass of 0 is rejected, while an
    // engine.idleRpm of exactly 100 passes.
    const bool low = f.minOpen ? d <= f.min : d < f.min;
    if (low || d > f.max) {
        throw TuningError{file, f.path,
                          describe(v) + " is out of range (" + (f.minOpen ? "above " : "from ") +
                              formatNumber(f.min) + " to " + formatNumber(f.max) + ")"};
    }
}

void checkCurve(const json& v, const std::string& file) {
    if (!v.is_array() || v.size() < 2) {
        throw TuningError{file, kCurve, "expected a list of at least two [rpm, torque] points"};
    }
    // Below any allowed rpm, so the first point may sit at 0.
    double lastRpm = -1.0;
    for (size_t i = 0; i < v.size(); ++i) {
        const json& p = v[i];
        const std::string at = "point " + std::to_string(i) + " ";
        // The size is tested before p[0] and p[1] are touched, since indexing a const JSON array
        // past its end is not checked by the library.
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
            throw TuningError{file, kCurve, at + "is not [rpm, torque]: " + describe(p)};
        }
        const double rpm = p[0].get<double>();
        const double torque = p[1].get<double>();
        // Equal speeds fail as well: after a point at 1000 rpm, another at 1000 is refused.
        // Strictly rising points leave no zero-width step between neighbours.
        if (rpm < 0.0 || rpm > 25000.0 || rpm <= lastRpm) {
            throw TuningError{file, kCurve, at + "rpm must rise, from 0 to 25000"};
        }
        if (torque < 0.0 || torque > 50000.0) {
            throw TuningError{file, kCurve, at + "torque is out of range (0 to 50000)"};
        }
        lastRpm = rpm;
    }
}

void checkRatios(const json& v, const std::string& file) {
    if (!v.is_array() || v.empty() || v.size() > kMaxGears) {
        throw TuningError{file, kRatios, "expected a list of 1 to 10 gear ratios"};
    }
    // Higher than any ratio allowed, so first gear is held only by the limits of 0 and 50.
    double last = 1e9;
    for (size_t i = 0; i < v.size(); ++i) {
        // Messages count gears from 1, while the points of the torque curve are counted from 0.
        if (!v[i].is_number()) {
            throw TuningError{file, kRatios, "gear " + std::to_string(i + 1) + " is not a number"};
        }
        const double r = v[i].get<double>();
        // Ratios must fall strictly from gear to gear: 3.2, 2.1, 1.4 passes, but 3.2, 3.2 fails at
        // gear 2.
        if (r <= 0.0 || r > 50.0 || r >= last) {
            throw TuningError{file, kRatios,
                              "gear " + std::to_string(i + 1) +
                                  " must be above 0, at most 50 and below the gear before it"};
        }
        last = r;
    }
}

// Checks every value one file sets, noting which file set which field.
void checkFile(const json& node, const std::string& prefix, const std::string& file,
               std::map<std::string, std::string>& origin) {
    for (const auto& [key, value] : node.items()) {
        const std::string path = prefix.empty() ? key : prefix + "." + key;
        // Groups are recognised only at the top level, so the recursion goes one level deep; a
        // group name inside a group becomes a path such as "engine.engine" and ends as an unknown
        // field.
        if (prefix.empty() && isGroup(path)) {
            if (!value.is_object()) {
                throw TuningError{file, path, "expected an object, got " + describe(value)};
            }
            checkFile(value, path, file, origin);
            continue;
        }
        if (const NumberField* f = findNumber(path)) {
            checkNumber(*f, value, file);
        } else if (path == kDrive) {
            if (!value.is_string() || (value != "front" && value != "rear" && value != "all")) {
                throw TuningError{
                    file, path, "expected \"front\", \"rear\" or \"all\", got " + describe(value)};
            }
        } else if (path == kCurve) {
            checkCurve(value, file);
        } else if (path == kRatios) {
            checkRatios(value, file);
        } else {
            // A misspelt name stops the load here; otherwise the base value would stay in force
            // without a word.
            throw TuningError{file, path, "unknown field"};
        }
        // The vehicle's file is checked after the base, so its entry replaces the base's for every
        // field it sets. Checker relies on that order.
        origin[path] = file;
    }
}

// Changes base in place and leaves keys that over does not mention as they were.
void mergeInto(json& base, const json& over) {
    for (const auto& [key, value] : over.items()) {
        auto it = base.find(key);
        // Only two objects are merged. Lists are replaced whole, so a vehicle that sets
        // gearbox.ratios to three gears gets three, even if the base has six.
        if (it != base.end() && it->is_object() && value.is_object()) {
            mergeInto(*it, value);
        } else {
            base[key] = value;
        }
    }
}

// Walks one path segment per turn and returns null as soon as one is absent. For "engine.idleRpm"
// the first dot is at 6, giving the key "engine"; the search resumes at 7 and finds "idleRpm". The
// pointer refers into doc, so doc must outlive it and stay unchanged.
const json* at(const json& doc, std::string_view path) {
    const json* node = &doc;
    size_t from = 0;
    while (true) {
        const size_t dot = path.find('.', from);
        const std::string key(path.substr(from, dot == std::string_view::npos ? dot : dot - from));
        auto it = node->find(key);
        if (it == node->end()) {
            return nullptr;
        }
        node = &*it;
        if (dot == std::string_view::npos) {
            return node;
        }
        from = dot + 1;
    }
}

// Sets *file before reading, so later failures can name the file. Every failure leaves as a
// TuningError, the only type loadVehicleTuning catches.
json readDocument(std::string_view name, std::string* file) {
    auto path = engine::Assets::file("vehicles", name, ".json");
    if (!path) {
        throw TuningError{"", "", "\"" + std::string(name) + "\" is not a valid tuning name"};
    }
    *file = path->string();
    std::string error;
    auto text = engine::Assets::readText(*path, &error);
    if (!text) {
        throw TuningError{*file, "", error.empty() ? "cannot be read" : error};
    }
    json doc;
    try {
        doc = engine::parseJsonText(*text, *file);
    } catch (const std::exception& e) {
        // The parser was given the file name for its own message, so file and field stay empty and
        // the text is passed on without a prefix.
        throw TuningError{"", "", e.what()};
    }
    // Iterating a top-level list would hand checkFile its indexes as if they were field names.
    if (!doc.is_object()) {
        throw TuningError{*file, "", "a tuning is one JSON object"};
    }
    return doc;
}

// Tests rules between fields after the merge, when a value may come from either file. It keeps a
// reference to the origin map, which must outlive it.
class Checker {
public:
    Checker(const std::map<std::string, std::string>& origin, std::string fallback)
        : origin_(origin), fallback_(std::move(fallback)) {}

    // Fails naming the file that set `field` last.
    void require(bool ok, const char* field, const std::string& message) const {
        if (!ok) {
            // The fallback covers a field that no file is recorded for.
            auto it = origin_.find(field);
            throw TuningError{it != origin_.end() ? it->second : fallback_, field, message};
        }
    }

private:
    const std::map<std::string, std::string>& origin_;
    std::string fallback_;
};

// Expects a document whose parts have passed checkFile, so types and single ranges are settled and
// only absence and the relations between fields are left to test.
VehicleTuning build(const json& doc, const std::map<std::string, std::string>& origin,
                    const std::string& baseFile, std::string_view name) {
    VehicleTuning t;
    t.name = std::string(name);
    for (const NumberField& f : kNumbers) {
        const json* v = at(doc, f.path);
        if (v == nullptr) {
            // A field absent after the merge is in neither file; the base is named because it is
            // the one meant to supply defaults.
            throw TuningError{baseFile, f.path, "missing"};
        }
        f.ref(t) = v->get<float>();
    }
    // All three are confirmed here because the code below dereferences the result of at() without
    // a test.
    for (const char* path : {kDrive, kCurve, kRatios}) {
        if (at(doc, path) == nullptr) {
            throw TuningError{baseFile, path, "missing"};
        }
    }
    const std::string drive = at(doc, kDrive)->get<std::string>();
    // Rear needs no comparison, since checkFile let through only the three known words.
    t.drive = drive == "front" ? DriveWheels::Front
              : drive == "all" ? DriveWheels::All
                               : DriveWheels::Rear;
    for (const json& p : *at(doc, kCurve)) {
        t.engine.torqueCurve.push_back({p[0].get<float>(), p[1].get<float>()});
    }
    for (const json& r : *at(doc, kRatios)) {
        t.gearbox.ratios.push_back(r.get<float>());
    }

    const Checker check(origin, baseFile);
    const auto& g = t.gearbox;
    // Together the four rpm checks give idleRpm < downShiftRpm < upShiftRpm <= maxRpm, for example
    // 900 < 3000 < 6000 <= 6500.
    check.require(t.engine.maxRpm > t.engine.idleRpm, "engine.maxRpm", "must be above idleRpm");
    check.require(g.upShiftRpm <= t.engine.maxRpm, "gearbox.upShiftRpm",
                  "must be at most engine.maxRpm");
    check.require(g.downShiftRpm > t.engine.idleRpm, "gearbox.downShiftRpm",
                  "must be above engine.idleRpm");
    check.require(g.downShiftRpm < g.upShiftRpm, "gearbox.downShiftRpm",
                  "must be below upShiftRpm");
    // At the same road speed, engine speed scales with the ratio. Shifting up at 6000 rpm from 3.0
    // to 2.0 lands at 6000 * 2 / 3 = 4000 rpm, which passes with a downShiftRpm of 3000 but fails
    // with 4200, where the new gear would already be due for a down-shift. Writing i + 1 < size
    // means a single gear has no step to test.
    for (size_t i = 0; i + 1 < g.ratios.size(); ++i) {
        check.require(g.upShiftRpm * g.ratios[i + 1] / g.ratios[i] > g.downShiftRpm, kRatios,
                      "the step from gear " + std::to_string(i + 1) + " to " +
                          std::to_string(i + 2) + " drops the engine below downShiftRpm");
    }
    check.require(t.steering.highSpeedLock <= t.steering.lowSpeedLock, "steering.highSpeedLock",
                  "must be at most lowSpeedLock");
    // Strictly below, so some length is left at full compression: 0.3 m at rest with 0.2 m of
    // travel leaves 0.1 m.
    check.require(t.suspension.travel < t.suspension.restLength, "suspension.travel",
                  "must be below restLength");
    return t;
}

}  // namespace

TuningLoad loadVehicleTuning(std::string_view name) {
    try {
        std::string baseFile;
        json doc = readDocument("base", &baseFile);
        std::map<std::string, std::string> origin;
        checkFile(doc, "", baseFile, origin);
        // Asking for "base" itself loads the base alone instead of merging it with a second copy.
        if (name != "base") {
            std::string ownFile;
            const json own = readDocument(name, &ownFile);
            // Must come before the merge: a group set to a plain number would otherwise replace
            // the whole base group.
            checkFile(own, "", ownFile, origin);
            mergeInto(doc, own);
        }
        return {build(doc, origin, baseFile, name), {}};
    } catch (const TuningError& e) {
        // Joins the parts that are present, as in FILE: field "mass": missing. With no file and no
        // field, the message stands alone.
        std::string text = e.file;
        if (!e.field.empty()) {
            text += ": field \"" + e.field + "\"";
        }
        text += text.empty() ? e.message : ": " + e.message;
        return {std::nullopt, text};
    }
}

}  // namespace vehicle
