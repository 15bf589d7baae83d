#pragma once

#include <string>

#include "platform/ads/ads_simulation.h"

namespace platform {

// Puts all three simulated ad networks back to a fresh start under `config`.
void resetAdSdks(AdsSimConfig config = {});

// Configures the networks from a simulation file; false with an error naming the file and field.
bool loadAdSdks(const std::string& path, std::string* error);

}  // namespace platform
