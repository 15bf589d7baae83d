/*
 * Keeps one integer in the engine's context and words it for display. Callers write through the
 * returned reference unchecked, so a value besides 0 and 1 reads "error".
 */
#include "engine/render/scene/feature_choice.h"

#include "engine/core/context.h"

namespace engine {

namespace {
struct Selection {
    int value = 0;
};
}  // namespace

int& FeatureChoice::selection() {
    return Context::current().state<Selection>().value;
}

std::string FeatureChoice::describe() {
    switch (selection()) {
        case 0:
            return "Rendering with CombinedShadows";
        case 1:
            return "Rendering without CombinedShadows";
        default:
            return "error";
    }
}

}  // namespace engine
