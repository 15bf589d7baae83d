/*
 * Turns two toggles into the look of the scene. Start fills in missing skies and sets the toggles
 * from the stored settings; each update then reads the toggles and writes the result to the global
 * render settings, the light, the listed objects and the camera. Update also stores the toggles'
 * state, so the stored values must be restored before it first runs.
 */
#include "ambience/daynight.h"

#include "ambience/sky_presets.h"
#include "engine/core/field_traits.h"
#include "engine/core/transform.h"
#include "engine/render/assets/asset_fields.h"
#include "engine/render/scene/image_effects.h"
#include "engine/render/scene/render_settings.h"
#include "engine/store/settings_store.h"

namespace ambience {
namespace {

constexpr engine::Color kNightAmbient{0.0f, 0.0f, 0.0f, 0.0f};
constexpr engine::Color kDayAmbient{244.0f / 255.0f, 244.0f / 255.0f, 1.0f, 0.0f};
// Night points the light straight up so nothing on the ground is lit directly; day has it 30°
// below the horizon towards -x.
const engine::Vector3 kNightRotation{-90.0f, 0.0f, 0.0f};
const engine::Vector3 kDayRotation{30.0f, 270.0f, 0.0f};

}  // namespace

void daynight::start() {
    if (!daysky) {
        daysky = makeDaySky();
    }
    if (!nightsky) {
        nightsky = makeNightSky();
    }
    // Without this restore, the first update would store the toggle's scene default over the
    // player's saved choice. Only a stored 1 counts as on.
    if (nt) {
        nt->setIsOn(engine::Settings::getInt("nt") == 1);
    }
    if (soo) {
        soo->setIsOn(engine::Settings::getInt("soo") == 1);
    }
}

void daynight::update() {
    // A toggle that is not set counts as off: the scene then shows day, and 0 is stored under
    // "nt".
    applyNight(nt && nt->isOn());
    applySun(soo && soo->isOn());
}

void daynight::applyNight(bool night) {
    engine::RenderSettings::skybox() = night ? nightsky : daysky;
    engine::RenderSettings::ambientLight() = night ? kNightAmbient : kDayAmbient;
    engine::RenderSettings::fog() = !night;
    // Night and sun share this light without clashing: here it gets its strength and direction,
    // while applySun decides whether its object is active at all.
    if (mylight) {
        mylight->intensity = night ? nightintensity : dayintensity;
        mylight->transform().setEulerAngles(night ? kNightRotation : kDayRotation);
    }
    for (const engine::Ref<engine::GameObject>& object : rp) {
        if (object) {
            object->setActive(!night);
        }
    }
    engine::Settings::setInt("nt", night ? 1 : 0);
}

void daynight::applySun(bool on) {
    if (mylight) {
        mylight->gameObject().setActive(on);
    }
    // Stored ahead of the camera check, so the choice is kept even in a scene that sets no camera.
    engine::Settings::setInt("soo", on ? 1 : 0);
    if (!cam) {
        return;
    }
    if (auto* shafts = cam->getComponent<engine::SunShafts>()) {
        shafts->setEnabled(on);
    }
    if (auto* grading = cam->getComponent<engine::ColorGrading>()) {
        grading->gamma = on ? kSunGamma : kNoSunGamma;
    }
}

void daynight::reflect(engine::Reflector& r) {
    r.field("mylight", mylight)
        .field("dayintensity", dayintensity)
        .field("nightintensity", nightintensity)
        .field("daysky", daysky)
        .field("nightsky", nightsky)
        .field("rp", rp)
        .field("nt", nt)
        .field("soo", soo)
        .field("cam", cam);
}

}  // namespace ambience
