#include "engine/ui/text.h"

#include "engine/core/field_traits.h"

namespace engine {

void Text::reflect(Reflector& r) {
    r.field("text", text).field("color", color).field("fontSize", fontSize);
}

}  // namespace engine
