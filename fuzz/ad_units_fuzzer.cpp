// The ad unit configuration document exactly as the fetch hands its body over.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ads/admob_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    ads::AdmobServer::AdUnits units;
    units.BannerID = "stale";
    std::string error;
    const bool read = ads::AdmobServer::readAdUnits(body, units, error);
    // A body that is not a document must neither fill a field nor keep an earlier value.
    if (!read && (error.empty() || units.AppID || units.BannerID || units.InterstitialID ||
                  units.RewardID)) {
        std::abort();
    }
    return 0;
}
