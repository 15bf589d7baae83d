/*
 * Starts the HTTP fetch of the ad unit configuration, keeps each request in engine context state
 * until it completes, and copies a good answer into AdmobServerAdUnits. start() either joins a
 * fetch already in flight or registers a new one, whose completion callback finds its own entry,
 * removes it and hands the request to apply(). The list is looked up again at completion, so an
 * answer counts only if the engine current at that moment still lists the request.
 */
#include "ads/ad_config_fetch.h"

#include <algorithm>
#include <vector>

#include "ads/admob_server.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "platform/http/http_client.h"

namespace ads {
namespace {

struct Fetches {
    std::vector<std::shared_ptr<platform::HttpRequest>> requests;
    int64_t startedFrame = -1;
};

// The engine's, so fetches a destroyed engine left in flight never reach the next one.
Fetches& fetches() {
    return engine::Context::current().state<Fetches>();
}

void apply(platform::HttpRequest& request) {
    // A failed request or an unreadable body returns before the shared ids are touched, so ids
    // from an earlier good fetch survive.
    if (request.isNetworkError() || request.isHttpError()) {
        engine::Log::error("[AdmobServer] Error: " + request.error());
        return;
    }
    AdmobServer::AdUnits units;
    std::string error;
    if (!AdmobServer::readAdUnits(request.text(), units, error)) {
        engine::Log::error(error);
        return;
    }
    AdmobServerAdUnits& fetched = AdmobServerAdUnits::current();
    fetched.AppId = units.AppID;
    fetched.BannerId = units.BannerID;
    fetched.InterstitialId = units.InterstitialID;
    fetched.RewardId = units.RewardID;
    fetched.loaded = true;
    engine::Log::info(
        "<color=green>[AdmobServer] Ad units loaded successfully from server.</color>");
}

}  // namespace

std::shared_ptr<platform::HttpRequest> AdConfigFetch::start(const std::string& url) {
    Fetches& f = fetches();
    const int64_t frame = engine::Time::frameCount();
    // With a fetch from frame 10 still in flight, a call in frame 12 gets that request back, while
    // a second call in frame 10 sends its own.
    if (!f.requests.empty() && f.startedFrame != frame) {
        return f.requests.back();
    }
    std::shared_ptr<platform::HttpRequest> request = platform::Http::get(url);
    f.requests.push_back(request);
    f.startedFrame = frame;
    request->whenDone([](platform::HttpRequest& done) {
        auto& all = fetches().requests;
        const auto it =
            std::find_if(all.begin(), all.end(), [&](const auto& r) { return r.get() == &done; });
        if (it == all.end()) {
            return;  // its engine ended while someone else still held it
        }
        // Keeps the request alive while its answer is applied.
        const std::shared_ptr<platform::HttpRequest> held = *it;
        // Erased first, so inFlight() no longer counts this request while its answer is applied.
        all.erase(it);
        apply(done);
    });
    return request;
}

size_t AdConfigFetch::inFlight() {
    return fetches().requests.size();
}

}  // namespace ads
