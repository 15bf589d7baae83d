#include "ambience/sky_presets.h"

#include "engine/render/assets/shader.h"

namespace ambience {
namespace {

std::shared_ptr<engine::Material> procedural(const char* name, engine::Color tint,
                                             engine::Color ground, float exposure, float sunSize) {
    auto m = std::make_shared<engine::Material>(engine::Shader::find("Skybox/Procedural"));
    m->name = name;
    m->setColor("_SkyTint", tint);
    m->setColor("_GroundColor", ground);
    m->setFloat("_Exposure", exposure);
    m->setFloat("_SunSize", sunSize);
    return m;
}

}  // namespace

std::shared_ptr<engine::Material> makeDaySky() {
    return procedural("day sky", {0.42f, 0.62f, 0.95f, 1.0f}, {0.38f, 0.36f, 0.33f, 1.0f}, 1.3f,
                      0.04f);
}

std::shared_ptr<engine::Material> makeNightSky() {
    // The night light points straight up, which already dims the dome to a few percent; the
    // navy tint leaves a faint blue horizon to show the hills' outline.
    auto sky = procedural("night sky", {0.10f, 0.14f, 0.30f, 1.0f}, {0.02f, 0.02f, 0.03f, 1.0f},
                          1.0f, 0.02f);
    // As dim with the sun switched off as with it pointing away.
    sky->setFloat("_DaylightWithoutSun", 0.06f);
    return sky;
}

}  // namespace ambience
