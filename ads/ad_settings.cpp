/*
 * Loads the ad account settings from a JSON file under the asset root and caches them in engine
 * context state. get() reads the file on first use and returns the cached value afterwards, while
 * reload() replaces it. An unreadable file or a non-object yields default settings, which are
 * cached too, so get() does not retry or log again.
 */
#include "ads/ad_settings.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/assets.h"
#include "engine/core/context.h"
#include "engine/core/log.h"

namespace ads {
namespace {

constexpr const char* kFile = "ads.json";

struct Cached {
    std::optional<AdSettings> value;
};

// Per engine, so one made on other assets reads its own file.
std::optional<AdSettings>& cached() {
    return engine::Context::current().state<Cached>().value;
}

AdSettings read() {
    AdSettings s;
    const std::string path = (engine::Assets::root() / kFile).string();
    std::string error;
    auto text = engine::Assets::readText(path, &error);
    if (!text) {
        engine::Log::error("ad settings: " + error);
        return s;
    }
    // With exceptions turned off by the last argument, malformed text comes back as a discarded
    // value, which the next check rejects.
    const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        engine::Log::error("ad settings: " + path + ": not a JSON object");
        return s;
    }
    // A missing key is skipped silently and a wrong type is logged; either way that field stays
    // empty and the other keys are still read.
    const auto take = [&](const char* key, std::string& out) {
        if (!j.contains(key)) {
            return;
        }
        if (!j[key].is_string()) {
            engine::Log::error("ad settings: " + path + ": field \"" + key +
                               "\": expected a string");
            return;
        }
        out = j[key].get<std::string>();
    };
    take("BannerID", s.bannerId);
    take("InterstitialID", s.interstitialId);
    take("RewardID", s.rewardId);
    take("VideoGameID", s.videoGameId);
    take("ExampleGameID", s.exampleGameId);
    take("ConfigURL", s.configUrl);
    return s;
}

}  // namespace

const AdSettings& AdSettings::get() {
    if (!cached()) {
        cached() = read();
    }
    return *cached();
}

void AdSettings::reload() {
    cached() = read();
}

}  // namespace ads
