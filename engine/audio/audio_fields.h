#pragma once

// Scene-data fields that hold sounds. A component's .cpp includes this to reflect
//   std::shared_ptr<AudioClip>  "clip:click" | "clip:arrowClick" | "clip:applause" |
//                               "clip:engineHum" | "gen:ID" (a clip a scene generator made)
// null reads as no clip. Malformed values throw FieldError naming what was expected.
#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/core/field_traits.h"

namespace engine {

template <>
struct FieldTraits<std::shared_ptr<AudioClip>> {
    static void read(const nlohmann::json& v, std::shared_ptr<AudioClip>& out,
                     const FieldContext& ctx);
    static void write(const std::shared_ptr<AudioClip>& f, nlohmann::json& out);
};

}  // namespace engine
