#pragma once

#include <memory>
#include <string>

namespace platform {
class HttpRequest;
}

namespace ads {

// The run's fetch of the ad unit configuration. It belongs to the run, not to the AdmobServer
// that asked for it, so a server slower than the splash scene still sets AdmobServerAdUnits when
// it answers (within the HTTP client's limits).
class AdConfigFetch {
public:
    // Fetches `url` and applies the answer when it arrives. While a fetch started in an earlier
    // frame is in flight that one is returned instead; components starting in the same frame
    // each fetch. The request is for awaiting; holding it is not needed.
    static std::shared_ptr<platform::HttpRequest> start(const std::string& url);
    // Fetches in flight.
    static size_t inFlight();
};

}  // namespace ads
