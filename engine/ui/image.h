#pragma once

#include <memory>

#include "engine/ui/graphic.h"

namespace engine {

// A filled rectangle: a colour, optionally multiplied by a texture stretched over it.
class Image : public Graphic {
    ENGINE_COMPONENT(Image)
public:
    std::shared_ptr<Texture> texture;

    void populate(const UiRect& rect, float scale, std::vector<UiQuad>& out) override;
    void reflect(Reflector& r) override;
};

}  // namespace engine
