#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

// A text label.
class Text : public Behaviour {
    ENGINE_COMPONENT(Text)
public:
    std::string text;
    Color color{1, 1, 1, 1};
    int fontSize = 28;

    void reflect(Reflector& r) override;
};

}  // namespace engine
