#include "settings/feature_text.h"

namespace settings {

// Stands in for the combined-shadow feature switch until it lands in rendering/shadows/; then
// this returns that switch's description of its current selection.
std::string currentFeatureString() {
    return "Rendering with CombinedShadows";
}

}  // namespace settings
