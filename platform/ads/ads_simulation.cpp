/*
 * Reads the simulated networks' settings from JSON and runs their delayed work. Text is parsed
 * into a fresh config, which replaces the old one only when no check has failed. Delayed work
 * becomes a timer, and adding one makes sure a poll is posted to the main thread; the poll runs
 * what is due and arranges another while timers remain. Reconfiguring drops the timers and changes
 * two counters, by which a poll under way or still queued learns that it is out of date.
 */
#include "platform/ads/ads_simulation.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/assets.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/scene_document.h"
#include "engine/core/time.h"

namespace platform {
namespace {

using nlohmann::json;

// Checks go on after a failure, but only the first one is reported and `ok` stays false from then
// on. An absent key leaves its target untouched, which is how defaults survive.
struct Reader {
    const std::string& file;
    std::string* error;
    bool ok = true;

    void fail(const std::string& field, const std::string& what) {
        // `ok` is tested before it is cleared, so later failures cannot overwrite the first
        // message. `error` may be null.
        if (ok && error != nullptr) {
            *error = file + ": field \"" + field + "\": " + what;
        }
        ok = false;
    }
    // `path` is a prefix that already ends in a dot, or is empty at the top level. The loadDelay
    // of unit "x" is thus reported as mobileAds.units.x.loadDelay.
    void number(const json& j, const char* key, const std::string& path, double& out) {
        if (!j.contains(key)) {
            return;
        }
        // The type is tested first because get<double>() throws on a value that is not a number.
        if (!j[key].is_number() || j[key].get<double>() < 0.0) {
            fail(path + key, "expected a number of seconds, 0 or more");
            return;
        }
        out = j[key].get<double>();
    }
    void integer(const json& j, const char* key, const std::string& path, int& out) {
        if (!j.contains(key)) {
            return;
        }
        // A number written as 10.0 is refused too, since the parser stores it as floating point.
        if (!j[key].is_number_integer()) {
            fail(path + key, "expected an integer");
            return;
        }
        out = j[key].get<int>();
    }
    void flag(const json& j, const char* key, const std::string& path, bool& out) {
        if (!j.contains(key)) {
            return;
        }
        if (!j[key].is_boolean()) {
            fail(path + key, "expected true or false");
            return;
        }
        out = j[key].get<bool>();
    }
    void text(const json& j, const char* key, const std::string& path, std::string& out) {
        if (!j.contains(key)) {
            return;
        }
        if (!j[key].is_string()) {
            fail(path + key, "expected a string");
            return;
        }
        out = j[key].get<std::string>();
    }
    void behaviour(const json& j, const std::string& path, AdBehaviour& out) {
        if (!j.is_object()) {
            fail(path, "expected an object");
            return;
        }
        flag(j, "fill", path + ".", out.fill);
        number(j, "loadDelay", path + ".", out.loadDelay);
        flag(j, "showFails", path + ".", out.showFails);
        if (j.contains("viewer")) {
            const json& v = j["viewer"];
            // A value that is not a string compares unequal to all three words and ends in the
            // error branch.
            if (v == "watch") {
                out.viewer = AdViewer::WatchToEnd;
            } else if (v == "skip") {
                out.viewer = AdViewer::Skip;
            } else if (v == "close") {
                out.viewer = AdViewer::CloseEarly;
            } else {
                fail(path + ".viewer", "expected \"watch\", \"skip\" or \"close\"");
            }
        }
    }
    // A section's "default" applies to every name, then "NAMES" overrides by name.
    void section(const json& root, const char* key, const char* names, AdBehaviour& def,
                 std::map<std::string, AdBehaviour>& byName) {
        if (!root.contains(key)) {
            return;
        }
        const json& s = root[key];
        const std::string path = std::string(key) + ".";
        if (!s.is_object()) {
            fail(key, "expected an object");
            return;
        }
        // The default has to be read before the names, because each named entry starts as a copy
        // of it.
        if (s.contains("default")) {
            behaviour(s["default"], path + "default", def);
        }
        if (!s.contains(names)) {
            return;
        }
        if (!s[names].is_object()) {
            fail(path + names, "expected an object");
            return;
        }
        for (const auto& [name, value] : s[names].items()) {
            // With a default of {"loadDelay": 4} and a unit of {"fill": false}, the unit gets
            // loadDelay 4 and fill false; what neither sets keeps the built-in value.
            AdBehaviour b = def;
            behaviour(value, path + names + "." + name, b);
            byName[name] = b;
        }
    }
};

// The result refers into the config, so it holds only until that config is replaced. Callers copy
// what they need later.
const AdBehaviour& pick(const std::map<std::string, AdBehaviour>& byName, const std::string& name,
                        const AdBehaviour& def) {
    auto it = byName.find(name);
    return it == byName.end() ? def : it->second;
}

}  // namespace

const AdBehaviour& AdsSimConfig::mobile(const std::string& unit) const {
    return pick(mobileUnits, unit, mobileDefault);
}
const AdBehaviour& AdsSimConfig::video(const std::string& placement) const {
    return pick(videoPlacements, placement, videoDefault);
}
const AdBehaviour& AdsSimConfig::cached(const std::string& location) const {
    return pick(cachedLocations, location, cachedDefault);
}

bool parseAdsSimConfig(const std::string& text, const std::string& fileName, AdsSimConfig& out,
                       std::string* error) {
    // Measured on the raw text, so input nested too deeply is refused before a document is built
    // from it.
    if (engine::jsonNestingPastLimit(text)) {
        if (error != nullptr) {
            *error = fileName + ": nested deeper than " + std::to_string(engine::kMaxJsonNesting) +
                     " levels";
        }
        return false;
    }
    // The `false` turns exceptions off; malformed text comes back as a discarded value instead.
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        if (error != nullptr) {
            *error = fileName + ": not a JSON object";
        }
        return false;
    }
    // Filled locally, so `out` keeps its old content when any field is wrong.
    AdsSimConfig c;
    Reader r{fileName, error};
    r.number(root, "initDelay", "", c.initDelay);
    r.number(root, "adSeconds", "", c.adSeconds);
    r.number(root, "leaveSeconds", "", c.leaveSeconds);
    r.section(root, "mobileAds", "units", c.mobileDefault, c.mobileUnits);
    r.section(root, "videoAds", "placements", c.videoDefault, c.videoPlacements);
    r.section(root, "cachedInterstitial", "locations", c.cachedDefault, c.cachedLocations);
    // A "mobileAds" that is not an object was already reported by section(), so it is just passed
    // over here.
    if (root.contains("mobileAds") && root["mobileAds"].is_object()) {
        r.text(root["mobileAds"], "rewardType", "mobileAds.", c.rewardType);
        r.integer(root["mobileAds"], "rewardAmount", "mobileAds.", c.rewardAmount);
    }
    if (root.contains("videoAds") && root["videoAds"].is_object()) {
        r.text(root["videoAds"], "defaultPlacement", "videoAds.", c.videoDefaultPlacement);
    }
    if (!r.ok) {
        return false;
    }
    out = std::move(c);
    return true;
}

// The simulation lives in the current engine context, so config and timers belong to that context.
AdsSimulation& AdsSimulation::instance() {
    return engine::Context::current().state<AdsSimulation>();
}

void AdsSimulation::configure(AdsSimConfig config) {
    config_ = std::move(config);
    timers_.clear();
    // A poll already posted for the old timers sees the change and stops.
    ++generation_;
    // The generation stops a poll that is running now, when its own work calls configure(); the
    // token voids one still in the queue. Clearing pollPosted_ lets the next timer post a poll at
    // once.
    ++pollToken_;
    pollPosted_ = false;
}

// Both failure paths return before configure(), so the current config and the pending timers stay
// as they were.
bool AdsSimulation::loadFile(const std::string& path, std::string* error) {
    std::string readError;
    auto text = engine::Assets::readText(path, &readError);
    if (!text) {
        if (error != nullptr) {
            *error = readError.empty() ? path + ": cannot be read" : readError;
        }
        return false;
    }
    AdsSimConfig c;
    if (!parseAdsSimConfig(*text, path, c, error)) {
        return false;
    }
    configure(std::move(c));
    log("ads simulation: configured from " + path);
    return true;
}

void AdsSimulation::after(double seconds, std::function<void()> work) {
    add(seconds, false, std::move(work));
}

void AdsSimulation::afterOnSdkThread(double seconds, std::function<void()> work) {
    add(seconds, true, std::move(work));
}

// A negative delay counts as 0. Work is not run from here even then; it waits for a poll. The
// sequence number keeps timers with equal due times in the order they were added.
void AdsSimulation::add(double seconds, bool offMainThread, std::function<void()> work) {
    timers_.push_back({engine::Time::unscaledTimeAsDouble() + std::max(0.0, seconds), nextSeq_++,
                       offMainThread, std::move(work)});
    schedulePoll();
}

void AdsSimulation::schedulePoll() {
    // A poll posted last frame or this one is still due; an older one was lost (a cleared
    // main-thread queue), so post again and let only the newest run.
    const int64_t frame = engine::Time::frameCount();
    // A poll posted in frame 10 holds off new ones in frames 10 and 11; from frame 12 on it counts
    // as lost.
    if (pollPosted_ && frame <= postedFrame_ + 1) {
        return;
    }
    pollPosted_ = true;
    postedFrame_ = frame;
    const uint64_t token = ++pollToken_;
    engine::MainThread::post([this, token] {
        // If a poll thought lost does arrive late, its token is no longer the newest and it does
        // nothing, so two chains of polls cannot run side by side.
        if (token == pollToken_) {
            pollPosted_ = false;
            poll();
        }
    });
}

void AdsSimulation::poll() {
    const double now = engine::Time::unscaledTimeAsDouble();
    // The search starts afresh after each timer, because the work may add or clear timers and so
    // invalidate iterators.
    for (;;) {
        auto due = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            // Picks the earliest due time, then the lowest sequence number. Timers due at 2.0 (seq
            // 5), 1.5 (seq 7) and 1.5 (seq 6) run in the order 6, 7, 5.
            if (it->due <= now && (due == timers_.end() || it->due < due->due ||
                                   (it->due == due->due && it->seq < due->seq))) {
                due = it;
            }
        }
        if (due == timers_.end()) {
            break;
        }
        // Taken out of the list before it runs: work that adds timers may reallocate the vector,
        // and configure() empties it, either of which would destroy the function while it
        // executes.
        Timer t = std::move(*due);
        timers_.erase(due);
        const unsigned generation = generation_;
        if (t.offMainThread) {
            onSdkThread(t.work);
        } else {
            t.work();
        }
        // The work called configure(). Timers added since then have posted their own poll through
        // add(), so this one leaves without scheduling.
        if (generation != generation_) {
            return;
        }
    }
    // Timers not yet due need a further poll to look at them. If the work just run has already
    // posted one, schedulePoll() returns at once.
    if (!timers_.empty()) {
        schedulePoll();
    }
}

// The join comes before the return, so `report` may capture the caller's locals by reference. It
// must not wait for the calling thread, which is blocked here, and an exception escaping it ends
// the program.
void AdsSimulation::onSdkThread(const std::function<void()>& report) {
    std::thread sdk(report);
    sdk.join();
}

void AdsSimulation::log(const std::string& text) {
    engine::Log::engineInfo(text);
}

bool AdsSimulation::headless() {
    return engine::Application::platform() == engine::RuntimePlatform::Headless;
}

}  // namespace platform
