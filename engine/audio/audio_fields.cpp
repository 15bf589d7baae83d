/*
 * Converts clip fields between scene JSON and shared clips. Reading splits the text at its first
 * colon into kind and name, asks the context for the asset, and falls back to the built-in clips
 * for the "clip" kind alone.
 */
#include "engine/audio/audio_fields.h"

#include "engine/audio/procedural_clips.h"

namespace engine {

void FieldTraits<std::shared_ptr<AudioClip>>::read(const nlohmann::json& v,
                                                   std::shared_ptr<AudioClip>& out,
                                                   const FieldContext& ctx) {
    if (v.is_null()) {
        out = nullptr;
        return;
    }
    const char* expected = "a clip reference such as \"clip:click\" or \"gen:ID\"";
    if (!v.is_string()) {
        detail::fieldTypeError(expected, v);
    }
    const std::string s = v.get<std::string>();
    const size_t colon = s.find(':');
    // "clip:" has its colon at 4 and a size of 5, so it fails here for its empty name; ":click"
    // passes, but its empty kind is refused below.
    if (colon == std::string::npos || colon + 1 == s.size()) {
        detail::fieldTypeError(expected, v);
    }
    const std::string kind = s.substr(0, colon);
    const std::string name = s.substr(colon + 1);
    if (kind != "gen" && kind != "clip") {
        detail::fieldTypeError(expected, v);
    }
    std::shared_ptr<void> found = ctx.findAsset(kind, name, typeid(AudioClip));
    if (!found && kind == "clip") {
        found = builtinClip(name);
    }
    if (!found) {
        throw FieldError{"no clip \"" + s +
                         "\" (clip:click, clip:arrowClick, clip:applause, clip:engineHum or "
                         "gen:ID)"};
    }
    // This cast checks nothing at run time; the typeid passed to findAsset names the type it
    // relies on.
    out = std::static_pointer_cast<AudioClip>(found);
}

void FieldTraits<std::shared_ptr<AudioClip>>::write(const std::shared_ptr<AudioClip>& f,
                                                    nlohmann::json& out) {
    if (!f) {
        out = nullptr;
    } else if (builtinClip(f->name()) == f) {
        // The test compares pointers, so a different clip that merely shares a built-in's name
        // does not get this prefix.
        out = "clip:" + f->name();
    } else {
        out = f->name();
    }
}

}  // namespace engine
