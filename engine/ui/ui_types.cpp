/*
 * Puts the interface's component types into the shared TypeRegistry, after the render asset kinds
 * that image textures are named by.
 */
#include "engine/ui/ui_types.h"

#include "engine/core/type_registry.h"
#include "engine/render/assets/asset_fields.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/portrait_layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"

namespace engine {

void registerUiTypes() {
    // Image textures are named like other render assets ("texture:white", "gen:ID").
    registerRenderAssetKinds();
    // A new interface component needs its own line below to be known to the registry.
    TypeRegistry& reg = TypeRegistry::instance();
    reg.add<RectTransform>();
    reg.add<Canvas>();
    reg.add<Image>();
    reg.add<Text>();
    reg.add<Button>();
    reg.add<Toggle>();
    reg.add<Dropdown>();
    reg.add<Slider>();
    reg.add<PortraitLayout>();
}

}  // namespace engine
