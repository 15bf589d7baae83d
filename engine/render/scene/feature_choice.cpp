#include "engine/render/scene/feature_choice.h"

namespace engine {

int FeatureChoice::selection = 0;

std::string FeatureChoice::describe() {
    switch (selection) {
        case 0:
            return "Rendering with CombinedShadows";
        case 1:
            return "Rendering without CombinedShadows";
        default:
            return "error";
    }
}

}  // namespace engine
