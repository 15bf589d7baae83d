#include "engine/ui/ui_types.h"

#include "engine/core/type_registry.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace engine {

void registerUiTypes() {
    TypeRegistry& reg = TypeRegistry::instance();
    reg.add<Slider>();
    reg.add<Text>();
}

}  // namespace engine
