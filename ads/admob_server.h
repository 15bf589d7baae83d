#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace ads {

// The ad unit ids fetched from the server this run; null until a fetch sets them. They live in
// the engine context, so an engine made after another starts without them.
struct AdmobServerAdUnits {
    std::optional<std::string> AppId;
    std::optional<std::string> BannerId;
    std::optional<std::string> InterstitialId;
    std::optional<std::string> RewardId;
    // True after the first successful fetch of the run.
    bool loaded = false;

    static AdmobServerAdUnits& current();
};

// Fetches the ad unit configuration document once per run and keeps it in AdmobServerAdUnits;
// the fetch itself is the run's (AdConfigFetch), so it outlives the component.
class AdmobServer : public engine::Script {
    ENGINE_COMPONENT(AdmobServer)
public:
    // The configuration document's shape.
    struct AdUnits {
        std::optional<std::string> AppID;
        std::optional<std::string> BannerID;
        std::optional<std::string> InterstitialID;
        std::optional<std::string> RewardID;
    };

    // Empty in the scene means the address in the ad settings.
    std::string jsonFileURL;
    // True after the first successful fetch of the run.
    static bool& adUnitsLoaded() { return AdmobServerAdUnits::current().loaded; }

    void start() override;
    // Starts (or joins) the run's fetch of `url` and waits until it is done.
    engine::Routine GetData(std::string url);
    // Reads a fetched body as the configuration document; false with the reader's error when it
    // is not one, a member that is not a string (null included) making it none.
    static bool readAdUnits(std::string_view body, AdUnits& units, std::string& error);

    void reflect(engine::Reflector& r) override;
};

}  // namespace ads
