/*
 * Connects scene data to the audio code by filling the type, asset and generator registries. The
 * generator lambdas read their settings through numberParam() and wrap the new clip with its type
 * through asAsset(). No clip is synthesised during registration, only when a resolver or generator
 * is called.
 */
#include "engine/audio/audio_types.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/audio/audio_source.h"
#include "engine/audio/procedural_clips.h"
#include "engine/core/assets.h"
#include "engine/core/scene_document.h"
#include "engine/core/type_registry.h"

namespace engine {
namespace {

GeneratedAsset asAsset(std::shared_ptr<AudioClip> clip) {
    return {std::move(clip), typeid(AudioClip)};
}

// A missing key gives the fallback, as does a `params` that is not an object, since find() then
// returns end(). A value of the wrong type, such as "2.5" in quotes, throws instead of being
// ignored.
float numberParam(const nlohmann::json& params, const char* key, float fallback) {
    auto it = params.find(key);
    if (it == params.end()) {
        return fallback;
    }
    if (!it->is_number()) {
        throw std::runtime_error(std::string("\"") + key + "\" must be a number");
    }
    return it->get<float>();
}

}  // namespace

void registerAudioTypes() {
    TypeRegistry::instance().add<AudioSource>();
    Assets::addResolver("clip",
                        [](std::string_view name, std::type_index type) -> std::shared_ptr<void> {
                            // The result is a shared_ptr<void>, so the type has to be checked
                            // here, before it is erased.
                            if (type != typeid(AudioClip)) {
                                return nullptr;
                            }
                            return builtinClip(name);
                        });
    Generators::add("clip.click",
                    [](const nlohmann::json&, uint64_t) { return asAsset(makeClickClip()); });
    Generators::add("clip.arrowClick",
                    [](const nlohmann::json&, uint64_t) { return asAsset(makeArrowClickClip()); });
    Generators::add("clip.applause", [](const nlohmann::json& params, uint64_t seed) {
        return asAsset(makeApplauseClip(seed, numberParam(params, "seconds", 2.5f)));
    });
    Generators::add("clip.engineHum", [](const nlohmann::json& params, uint64_t) {
        return asAsset(makeEngineHumClip(numberParam(params, "frequency", 55.0f)));
    });
}

}  // namespace engine
