/*
 * Binds names to sets of pad buttons and keys and works out the held, down and up state of each
 * name once per frame. update() passes the devices' state through readInputs and derive, so it has
 * to follow the frame's events; queries then read the stored result. The first lookup by name
 * loads input.json if no load was tried yet, and a file replaces the table only after all of it
 * has parsed. The Input::getButton family is defined here too and forwards to VirtualButtons.
 */
#include "engine/input/virtual_buttons.h"

#include "engine/core/context.h"

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/scene_document.h"

namespace engine {
namespace {

struct ButtonState {
    bool held = false;
    bool down = false;
    bool up = false;
};

struct Button {
    ButtonBinding binding;
    ButtonState state;
};

using ButtonTable = std::map<std::string, Button, std::less<>>;

// The same bindings as the shipped assets/input.json, for runs without it.
ButtonTable builtinButtons() {
    using G = GamepadButton;
    using K = KeyCode;
    // One input may drive several names: Space is in both Xbox_A and Submit, so one press can take
    // both down. Each name keeps its own state.
    ButtonTable t;
    t["Xbox_A"].binding = {{G::A}, {K::Space, K::Return}};
    t["Xbox_B"].binding = {{G::B}, {K::Escape}};
    t["Xbox_X"].binding = {{G::X}, {K::X}};
    t["Xbox_Y"].binding = {{G::Y}, {K::Y}};
    t["Xbox_Start"].binding = {{G::Start}, {K::P}};
    t["Xbox_Back"].binding = {{G::Back}, {K::Backspace}};
    t["Xbox_LB"].binding = {{G::LeftShoulder}, {K::Q}};
    t["Xbox_RB"].binding = {{G::RightShoulder}, {K::E}};
    t["DPad_Up"].binding = {{G::DPadUp}, {K::UpArrow}};
    t["DPad_Down"].binding = {{G::DPadDown}, {K::DownArrow}};
    t["DPad_Left"].binding = {{G::DPadLeft}, {K::LeftArrow}};
    t["DPad_Right"].binding = {{G::DPadRight}, {K::RightArrow}};
    t["Submit"].binding = {{G::A, G::Start}, {K::Return, K::Space}};
    t["Cancel"].binding = {{G::B, G::Back}, {K::Escape}};
    return t;
}

struct Table {
    ButtonTable buttons = builtinButtons();
    // Set as soon as a load is tried, even if it fails, so that a missing file is not read again
    // on each lookup.
    bool loaded = false;
    // Unknown names already logged, so that a query repeated every frame reports once. Emptied
    // when the bindings are replaced.
    std::set<std::string, std::less<>> reportedUnknown;
};

Table& table() {
    return Context::current().state<Table>();
}

// Whether any input of a binding is held, went down or went up this frame.
struct Inputs {
    bool held = false;
    bool down = false;
    bool up = false;
};

Inputs readInputs(const ButtonBinding& b) {
    Inputs in;
    for (GamepadButton g : b.gamepad) {
        in.held |= Input::getGamepadButton(g);
        in.down |= Input::getGamepadButtonDown(g);
        in.up |= Input::getGamepadButtonUp(g);
    }
    for (KeyCode k : b.keys) {
        in.held |= Input::getKey(k);
        in.down |= Input::getKeyDown(k);
        in.up |= Input::getKeyUp(k);
    }
    return in;
}

// A button's state this frame from its inputs and its own held state last frame. A press and
// release within one frame shows both edges, as keys do.
ButtonState derive(const Inputs& in, bool wasHeld) {
    // With Space held, pressing Enter gives no new down because wasHeld is true, and releasing
    // Space while Enter stays held gives no up because in.held is true. For a tap within one frame
    // in.held is already false, so in.down is what reveals the press.
    return {in.held, !wasHeld && (in.held || in.down), !in.held && in.up};
}

// Fresh buttons take their state from the devices as they are: an input held now that did not
// go down this frame was held before.
void seedStates(ButtonTable& buttons) {
    for (auto& [name, button] : buttons) {
        // A key held for a while gives wasHeld true and so no down edge; one pressed this frame
        // gives false and shows its edge.
        const Inputs in = readInputs(button.binding);
        button.state = derive(in, in.held && !in.down);
    }
}

struct ParseError {
    std::string message;
};

// A single string becomes a list of one, so "A" and ["A"] read alike. An empty array passes here;
// parseButtons rejects a button only when both of its lists end up empty.
std::vector<std::string> names(const nlohmann::json& v, const std::string& what) {
    std::vector<std::string> out;
    if (v.is_string()) {
        out.push_back(v.get<std::string>());
        return out;
    }
    if (!v.is_array()) {
        throw ParseError{what + " must be a name or a list of names"};
    }
    for (const auto& item : v) {
        if (!item.is_string()) {
            throw ParseError{what + " must be a name or a list of names"};
        }
        out.push_back(item.get<std::string>());
    }
    return out;
}

ButtonTable parseButtons(const nlohmann::json& root) {
    // The order matters: operator[] on a const json must not be given a missing key, so contains()
    // has to succeed first.
    if (!root.is_object() || !root.contains("buttons") || !root["buttons"].is_object()) {
        throw ParseError{"expected {\"buttons\": {NAME: {\"gamepad\": ..., \"keys\": [...]}}}"};
    }
    ButtonTable out;
    for (const auto& [name, entry] : root["buttons"].items()) {
        const std::string where = "button \"" + name + "\"";
        if (!entry.is_object()) {
            throw ParseError{where + " must be an object with \"gamepad\" and/or \"keys\""};
        }
        ButtonBinding binding;
        for (const auto& [key, value] : entry.items()) {
            if (key == "gamepad") {
                for (const auto& n : names(value, where + " \"gamepad\"")) {
                    auto g = gamepadButtonFromName(n);
                    if (!g) {
                        throw ParseError{where + ": unknown game pad button \"" + n + "\""};
                    }
                    binding.gamepad.push_back(*g);
                }
            } else if (key == "keys") {
                for (const auto& n : names(value, where + " \"keys\"")) {
                    auto k = keyFromName(n);
                    if (!k) {
                        throw ParseError{where + ": unknown key \"" + n + "\""};
                    }
                    binding.keys.push_back(*k);
                }
            } else {
                // A misspelt entry fails the whole file, so a button is not left half bound
                // without notice.
                throw ParseError{where + ": unknown entry \"" + key +
                                 "\" (\"gamepad\" and \"keys\" bind a button)"};
            }
        }
        if (binding.gamepad.empty() && binding.keys.empty()) {
            throw ParseError{where + " binds no game pad button and no key"};
        }
        // Stored under its exact spelling: lookups of button names are case-sensitive, unlike the
        // key and pad names bound to them.
        out[name].binding = std::move(binding);
    }
    return out;
}

// The pointer leads into the table's map, which load() and useDefaults() replace, so do not keep
// it across either. The same goes for the binding that find() returns.
const Button* lookup(std::string_view name) {
    Table& t = table();
    // Loads before searching, so that even the first query finds a name bound only in the file.
    // The result can be ignored, since a failed load leaves bindings to search.
    if (!t.loaded) {
        VirtualButtons::loadFromAssets();
    }
    auto it = t.buttons.find(name);
    if (it == t.buttons.end()) {
        if (!t.reportedUnknown.contains(name)) {
            t.reportedUnknown.emplace(name);
            Log::engineError("no virtual button \"" + std::string(name) +
                             "\" (buttons are bound in input.json)");
        }
        return nullptr;
    }
    return &it->second;
}

}  // namespace

bool VirtualButtons::load(const std::filesystem::path& file) {
    Table& t = table();
    t.loaded = true;
    std::string error;
    const auto text = Assets::readText(file, &error);
    if (!text) {
        Log::engineError("input bindings: " + error + "; keeping the bindings in use");
        return false;
    }
    ButtonTable parsed;
    try {
        // Fills a local table, so an error thrown halfway through leaves the live one untouched.
        parsed = parseButtons(parseJsonText(*text, file.string()));
    } catch (const SceneLoadError& e) {
        Log::engineError(std::string(e.what()) + "; keeping the bindings in use");
        return false;
    } catch (const ParseError& e) {
        Log::engineError(file.string() + ": " + e.message + "; keeping the bindings in use");
        return false;
    }
    // Without seeding, a key held during the switch would have held false here and show up as a
    // fresh press in the next update().
    seedStates(parsed);
    t.buttons = std::move(parsed);
    t.reportedUnknown.clear();
    return true;
}

bool VirtualButtons::loadFromAssets() {
    return load(Assets::root() / "input.json");
}

void VirtualButtons::useDefaults() {
    Table& t = table();
    t.buttons = builtinButtons();
    // Lets the next lookup try input.json again, so the built-in bindings last until then if that
    // file loads.
    t.loaded = false;
    t.reportedUnknown.clear();
    seedStates(t.buttons);
}

const ButtonBinding* VirtualButtons::find(std::string_view name) {
    const Button* b = lookup(name);
    return b != nullptr ? &b->binding : nullptr;
}

// Gives the names in sorted order. Unlike a lookup it does not trigger the load, so before one it
// lists the built-in names.
std::vector<std::string> VirtualButtons::names() {
    std::vector<std::string> out;
    for (const auto& [name, button] : table().buttons) {
        out.push_back(name);
    }
    return out;
}

bool VirtualButtons::held(std::string_view name) {
    const Button* b = lookup(name);
    return b != nullptr && b->state.held;
}

bool VirtualButtons::down(std::string_view name) {
    const Button* b = lookup(name);
    return b != nullptr && b->state.down;
}

bool VirtualButtons::up(std::string_view name) {
    const Button* b = lookup(name);
    return b != nullptr && b->state.up;
}

void VirtualButtons::update() {
    for (auto& [name, button] : table().buttons) {
        // The state passed in is still last frame's. Run this once per frame: a second pass would
        // find a newly pressed button already held and wipe its down edge.
        button.state = derive(readInputs(button.binding), button.state.held);
    }
}

void VirtualButtons::clearState() {
    for (auto& [name, button] : table().buttons) {
        // Drops a held button without an up edge; the bindings stay.
        button.state = {};
    }
}

bool Input::getButton(std::string_view name) {
    return VirtualButtons::held(name);
}

bool Input::getButtonDown(std::string_view name) {
    return VirtualButtons::down(name);
}

bool Input::getButtonUp(std::string_view name) {
    return VirtualButtons::up(name);
}

}  // namespace engine
