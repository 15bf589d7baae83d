#pragma once

#include <memory>

#include "engine/render/assets/material.h"

namespace ambience {

// Procedural skies for the driving scenes, used when a scene sets none of its own: a clear blue
// noon and a navy-black night.
std::shared_ptr<engine::Material> makeDaySky();
std::shared_ptr<engine::Material> makeNightSky();

// Sun light intensities that go with them: full sun, and a faint moonlight.
inline constexpr float kDayIntensity = 1.1f;
inline constexpr float kNightIntensity = 0.08f;

}  // namespace ambience
