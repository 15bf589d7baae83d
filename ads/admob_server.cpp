/*
 * Downloads the ad unit configuration and publishes it in AdmobServerAdUnits, from which Admob can
 * take its ids at start. start() launches GetData() as a routine, which waits for the response,
 * has readAdUnits() parse it and copies the result to the shared statics. A request or parse
 * failure is logged and leaves the statics and the loaded flag as they were, so a later start()
 * tries again.
 */
#include "ads/admob_server.h"

#include "ads/ad_settings.h"
#include "engine/core/field_traits.h"
#include "engine/core/log.h"
#include "platform/http/http_client.h"
#include "platform/json_record.h"

namespace ads {

void AdmobServer::start() {
    if (adUnitsLoaded) {
        return;
    }
    stopAllRoutines();
    startRoutine(GetData(jsonFileURL.empty() ? AdSettings::get().configUrl : jsonFileURL));
}

// The url is taken by value because the routine suspends, and a reference could dangle by the time
// it resumes.
engine::Routine AdmobServer::GetData(std::string url) {
    // Held by the routine, so a routine ended early (its object gone) cancels the request.
    std::shared_ptr<platform::HttpRequest> request = platform::Http::get(url);
    co_await request;
    if (request->isNetworkError() || request->isHttpError()) {
        engine::Log::error("[AdmobServer] Error: " + request->error());
        co_return;
    }
    AdUnits units;
    std::string error;
    if (!readAdUnits(request->text(), units, error)) {
        engine::Log::error(error);
        co_return;
    }
    // Published after parsing succeeds, so a rejected body changes no id. A field left null is
    // copied as null, and Admob then keeps its own id.
    AdmobServerAdUnits::AppId = units.AppID;
    AdmobServerAdUnits::BannerId = units.BannerID;
    AdmobServerAdUnits::InterstitialId = units.InterstitialID;
    AdmobServerAdUnits::RewardId = units.RewardID;
    adUnitsLoaded = true;
    engine::Log::info(
        "<color=green>[AdmobServer] Ad units loaded successfully from server.</color>");
}

bool AdmobServer::readAdUnits(std::string_view body, AdUnits& units, std::string& error) {
    platform::JsonRecord record;
    record.field("AppID", units.AppID)
        .field("BannerID", units.BannerID)
        .field("InterstitialID", units.InterstitialID)
        .field("RewardID", units.RewardID);
    if (!record.read(body)) {
        error = record.error();
        return false;
    }
    return true;
}

void AdmobServer::reflect(engine::Reflector& r) {
    r.field("jsonFileURL", jsonFileURL).field("adUnitsLoaded", adUnitsLoaded);
}

}  // namespace ads
