#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/math/math.h"

namespace engine {

enum class KeyCode {
    None,
    Escape,
    Space,
    Return,
    Backspace,
    Tab,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    LeftShift,
    LeftControl,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Count
};

// "Escape", "Space", "Enter", "Up", "W", "7" ... (case-insensitive).
std::optional<KeyCode> keyFromName(std::string_view name);

// Buttons of a standard (Xbox-layout) game pad.
enum class GamepadButton {
    A,
    B,
    X,
    Y,
    Back,
    Start,
    LeftShoulder,
    RightShoulder,
    LeftStick,
    RightStick,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
    Count
};

// "A", "Start", "Back", "DPadUp", "LeftShoulder" ... (case-insensitive).
std::optional<GamepadButton> gamepadButtonFromName(std::string_view name);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position{0.0f};
    Vector2 deltaPosition{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

// Keys, pointer and touches as game code reads them in a frame. Devices and the script player
// feed events between frames; they take effect at the start of the next frame, so "went down"
// and "went up" hold for exactly one frame. Positions are pixels from the top-left corner.
class Input {
public:
    static bool getKey(KeyCode key);
    static bool getKeyDown(KeyCode key);
    static bool getKeyUp(KeyCode key);
    // True in the frame the key went down for the first caller only, so that one press does
    // one thing however many parts of the game listen for it.
    static bool takeKeyDown(KeyCode key);
    static bool getMouseButton(int button);
    static bool getMouseButtonDown(int button);
    static bool getMouseButtonUp(int button);
    static Vector2 mousePosition();
    static int touchCount();
    static Touch getTouch(int index);
    static bool getGamepadButton(GamepadButton button);
    static bool getGamepadButtonDown(GamepadButton button);
    static bool getGamepadButtonUp(GamepadButton button);
    // Named buttons ("Xbox_A") that keys and game pad buttons drive together, bound in
    // assets/input.json (engine/input/virtual_buttons.h). An unknown name reads as false.
    static bool getButton(std::string_view name);
    static bool getButtonDown(std::string_view name);
    static bool getButtonUp(std::string_view name);

    static void queueKey(KeyCode key, bool down);
    static void queueMouseButton(int button, bool down, Vector2 position);
    static void queueMouseMove(Vector2 position);
    static void queueTouch(int fingerId, TouchPhase phase, Vector2 position);
    static void queueGamepadButton(GamepadButton button, bool down);

    // Applies queued events at the start of a frame.
    static void beginFrame();
    static void reset();
};

// Puts Input::beginFrame into the engine's frame.
class InputSystem : public FrameSystem {
public:
    void beginFrame() override { Input::beginFrame(); }
};

}  // namespace engine
