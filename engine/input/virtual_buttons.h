#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"

namespace engine {

// What drives one named button: any of these game pad buttons or keys.
struct ButtonBinding {
    std::vector<GamepadButton> gamepad;
    std::vector<KeyCode> keys;
};

// Named buttons that keys and game pad buttons drive together ("Xbox_A": pad A or Space), as
// Input::getButton reads them. Bindings come from assets/input.json:
//   {"buttons": {"Xbox_A": {"gamepad": "A", "keys": ["Space", "Enter"]}, ...}}
// ("gamepad" is one name or a list). Until a file loads, built-in bindings equal to the shipped
// file hold. A button is held while any of its inputs is; it goes down when the first of them
// is pressed and up when the last is released.
class VirtualButtons {
public:
    // Replaces the bindings with the file's. A missing or malformed file is an engine error
    // naming the file and what is wrong; the bindings in use then stay.
    static bool load(const std::filesystem::path& file);
    // Assets::root()/input.json; the first button query does this when nothing loaded yet.
    static bool loadFromAssets();
    // Back to the built-in bindings, as if no file had loaded.
    static void useDefaults();

    static const ButtonBinding* find(std::string_view name);
    static std::vector<std::string> names();

    static bool held(std::string_view name);
    static bool down(std::string_view name);
    static bool up(std::string_view name);

    // Input::beginFrame and Input::reset call these after the devices' state changes.
    static void update();
    static void clearState();
};

}  // namespace engine
