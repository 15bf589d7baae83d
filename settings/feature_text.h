#pragma once

#include <string>

namespace settings {

// The description of the rendering feature set in use, for the frame-rate readout.
std::string currentFeatureString();

}  // namespace settings
