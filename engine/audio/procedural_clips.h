#pragma once

// The game's sounds, made from code so nothing binary is committed. Each maker gives the same
// samples every time for the same arguments.
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/audio/audio_clip.h"

namespace engine {

// A short, bright tick for buttons (mono, about 25 ms).
std::shared_ptr<AudioClip> makeClickClip();
// A lighter, higher tick for the left and right arrows (mono, about 15 ms).
std::shared_ptr<AudioClip> makeArrowClickClip();
// A crowd clapping: band-passed noise bursts under a swell and fade (stereo, `seconds` long).
std::shared_ptr<AudioClip> makeApplauseClip(uint64_t seed, float seconds = 2.5f);
// One second of a harmonic motor tone near `frequency` Hz that loops without a seam; the
// source's pitch moves it with the revs.
std::shared_ptr<AudioClip> makeEngineHumClip(float frequency = 55.0f);

// The shared clip behind "clip:NAME" (click, arrowClick, applause, engineHum), else null.
std::shared_ptr<AudioClip> builtinClip(std::string_view name);

}  // namespace engine
