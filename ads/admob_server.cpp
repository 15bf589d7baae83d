#include "ads/admob_server.h"

#include "ads/ad_config_fetch.h"
#include "ads/ad_settings.h"
#include "engine/core/context.h"
#include "engine/core/field_traits.h"
#include "platform/http/http_client.h"
#include "platform/json_record.h"

namespace ads {

AdmobServerAdUnits& AdmobServerAdUnits::current() {
    return engine::Context::current().state<AdmobServerAdUnits>();
}

void AdmobServer::start() {
    if (adUnitsLoaded()) {
        return;
    }
    stopAllRoutines();
    startRoutine(GetData(jsonFileURL.empty() ? AdSettings::get().configUrl : jsonFileURL));
}

engine::Routine AdmobServer::GetData(std::string url) {
    // The fetch and applying its answer belong to the run; this routine only waits for it, and
    // ending early (the scene gone) leaves the fetch running.
    co_await AdConfigFetch::start(url);
}

bool AdmobServer::readAdUnits(std::string_view body, AdUnits& units, std::string& error) {
    // A member of the wrong type would otherwise read as missing and the fetch pass as good.
    platform::JsonRecord record;
    record.strictTypes()
        .field("AppID", units.AppID)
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
    r.field("jsonFileURL", jsonFileURL).field("adUnitsLoaded", adUnitsLoaded());
}

}  // namespace ads
