#pragma once

#include <memory>

#include "engine/audio/audio_output.h"

namespace engine {

// Opens SDL's audio device for the mix: the "dummy" driver (which plays to nothing, in real
// time) when `headless`, else the desktop's default. An engine warning and a silent output when
// no device opens.
std::unique_ptr<AudioOutput> openSdlAudioOutput(bool headless);

}  // namespace engine
