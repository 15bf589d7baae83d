#pragma once

#include <string_view>

namespace engine {

// Uniform and material property names interned as small integers for the process, so a draw's
// values find their place in a program by index instead of hashing each name.
class PropertyId {
public:
    // The same id for the same name on every call; ids count up from 0.
    static int of(std::string_view name);
};

// A uniform's name with its interned id; -1 leaves the device to look the name up.
struct UniformName {
    UniformName(const char* text) : text(text) {}  // NOLINT: plain names convert
    UniformName(const char* text, int id) : text(text), id(id) {}
    // Interned at once, for names made once and used on every draw.
    static UniformName interned(const char* text) { return {text, PropertyId::of(text)}; }

    const char* text;
    int id = -1;
};

}  // namespace engine
