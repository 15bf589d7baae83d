/*
 * Turns device events into a per-frame snapshot that game code polls. The queue functions append
 * Event records under a mutex; beginFrame swaps the queue out, clears last frame's edges, applies
 * the events in arrival order and then has VirtualButtons work out the named buttons from the
 * result. The getters read the snapshot without taking the lock, so they belong on the thread that
 * runs beginFrame. Two parsers turn key and game pad button names into enum values, as the button
 * bindings need.
 */
#include "engine/input/input.h"

#include "engine/core/context.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <string>

#include "engine/input/virtual_buttons.h"

namespace engine {
namespace {

// Sizes the mouse button arrays and bounds validButton, so buttons 0 to 2 are accepted and other
// numbers are ignored.
constexpr int kMouseButtons = 3;

// Only the fields that belong to `kind` are filled in; the rest keep their defaults. `kind` has to
// stay the first member, because the queue functions build an event from the kind alone and then
// set fields by name.
struct Event {
    enum class Kind { Key, MouseButton, MouseMove, Touch, GamepadButton } kind;
    KeyCode key = KeyCode::None;
    GamepadButton pad = GamepadButton::Count;
    int button = 0;
    bool down = false;
    Vector2 position{0.0f};
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
};

struct InputState {
    // Guards `queue`. The arrays and touches below are used by beginFrame and the getters without
    // it.
    std::mutex mutex;
    std::vector<Event> queue;
    std::array<bool, static_cast<size_t>(KeyCode::Count)> held{};
    std::array<bool, static_cast<size_t>(KeyCode::Count)> wentDown{};
    std::array<bool, static_cast<size_t>(KeyCode::Count)> wentUp{};
    // Presses already claimed through takeKeyDown this frame, kept apart from wentDown so that
    // getKeyDown still reports them.
    std::array<bool, static_cast<size_t>(KeyCode::Count)> taken{};
    std::array<bool, kMouseButtons> mouseHeld{};
    std::array<bool, kMouseButtons> mouseDown{};
    std::array<bool, kMouseButtons> mouseUp{};
    Vector2 mouse{0.0f};
    std::vector<Touch> touches;
    std::array<bool, static_cast<size_t>(GamepadButton::Count)> padHeld{};
    std::array<bool, static_cast<size_t>(GamepadButton::Count)> padDown{};
    std::array<bool, static_cast<size_t>(GamepadButton::Count)> padUp{};
};

InputState& state() {
    return Context::current().state<InputState>();
}

size_t index(KeyCode k) {
    return static_cast<size_t>(k);
}

bool validButton(int b) {
    return b >= 0 && b < kMouseButtons;
}

// The cast to int catches negative values. Count is rejected too, which drops an event whose `pad`
// was left at its default.
bool validPad(GamepadButton b) {
    return static_cast<int>(b) >= 0 && b < GamepadButton::Count;
}

size_t padIndex(GamepadButton b) {
    return static_cast<size_t>(b);
}

}  // namespace

std::optional<KeyCode> keyFromName(std::string_view name) {
    std::string n(name);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, and a plain char can be negative.
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    struct Named {
        const char* name;
        KeyCode key;
    };
    static constexpr Named table[] = {
        {"escape", KeyCode::Escape},       {"esc", KeyCode::Escape},
        {"back", KeyCode::Escape},         {"space", KeyCode::Space},
        {"enter", KeyCode::Return},        {"return", KeyCode::Return},
        {"backspace", KeyCode::Backspace}, {"tab", KeyCode::Tab},
        {"up", KeyCode::UpArrow},          {"down", KeyCode::DownArrow},
        {"left", KeyCode::LeftArrow},      {"right", KeyCode::RightArrow},
        {"shift", KeyCode::LeftShift},     {"ctrl", KeyCode::LeftControl},
    };
    for (const auto& e : table) {
        if (n == e.name) {
            return e.key;
        }
    }
    // Counts from the enum's first letter: "c" gives A + 2, which is C. This relies on A to Z, and
    // likewise Alpha0 to Alpha9 below, staying consecutive and in order in KeyCode.
    if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (n[0] - 'a'));
    }
    if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (n[0] - '0'));
    }
    return std::nullopt;
}

std::optional<GamepadButton> gamepadButtonFromName(std::string_view name) {
    std::string n(name);
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    struct Named {
        const char* name;
        GamepadButton button;
    };
    // "back" and "select" name the same button here, whereas keyFromName reads "back" as Escape.
    static constexpr Named table[] = {
        {"a", GamepadButton::A},
        {"b", GamepadButton::B},
        {"x", GamepadButton::X},
        {"y", GamepadButton::Y},
        {"back", GamepadButton::Back},
        {"select", GamepadButton::Back},
        {"start", GamepadButton::Start},
        {"leftshoulder", GamepadButton::LeftShoulder},
        {"rightshoulder", GamepadButton::RightShoulder},
        {"leftstick", GamepadButton::LeftStick},
        {"rightstick", GamepadButton::RightStick},
        {"dpadup", GamepadButton::DPadUp},
        {"dpaddown", GamepadButton::DPadDown},
        {"dpadleft", GamepadButton::DPadLeft},
        {"dpadright", GamepadButton::DPadRight},
    };
    for (const auto& e : table) {
        if (n == e.name) {
            return e.button;
        }
    }
    return std::nullopt;
}

// The key indexes the array unchecked, so it must be below KeyCode::Count. None reads as false
// because beginFrame skips its events.
bool Input::getKey(KeyCode key) {
    return state().held[index(key)];
}
bool Input::getKeyDown(KeyCode key) {
    return state().wentDown[index(key)];
}
bool Input::takeKeyDown(KeyCode key) {
    InputState& s = state();
    // The first call after a press marks the key as taken, and later calls in that frame fail on
    // the mark until beginFrame clears it.
    if (!s.wentDown[index(key)] || s.taken[index(key)]) {
        return false;
    }
    s.taken[index(key)] = true;
    return true;
}
bool Input::getKeyUp(KeyCode key) {
    return state().wentUp[index(key)];
}
bool Input::getMouseButton(int b) {
    // The range test comes first so that the array is not indexed with a bad number.
    return validButton(b) && state().mouseHeld[b];
}
bool Input::getMouseButtonDown(int b) {
    return validButton(b) && state().mouseDown[b];
}
bool Input::getMouseButtonUp(int b) {
    return validButton(b) && state().mouseUp[b];
}
Vector2 Input::mousePosition() {
    return state().mouse;
}
bool Input::getGamepadButton(GamepadButton b) {
    return validPad(b) && state().padHeld[padIndex(b)];
}
bool Input::getGamepadButtonDown(GamepadButton b) {
    return validPad(b) && state().padDown[padIndex(b)];
}
bool Input::getGamepadButtonUp(GamepadButton b) {
    return validPad(b) && state().padUp[padIndex(b)];
}
int Input::touchCount() {
    return static_cast<int>(state().touches.size());
}

// Returns a copy, or a default Touch for an index outside the list. That default has finger 0 and
// phase Began, so bound the index by touchCount() instead of testing the result. Indices shift
// when finished touches are removed; fingerId is what follows a finger across frames.
Touch Input::getTouch(int i) {
    const auto& t = state().touches;
    return i >= 0 && static_cast<size_t>(i) < t.size() ? t[static_cast<size_t>(i)] : Touch{};
}

namespace {
void enqueue(const Event& e) {
    std::lock_guard lock(state().mutex);
    state().queue.push_back(e);
}
}  // namespace

void Input::queueKey(KeyCode key, bool down) {
    Event e{Event::Kind::Key};
    e.key = key;
    e.down = down;
    enqueue(e);
}

void Input::queueMouseButton(int button, bool down, Vector2 position) {
    Event e{Event::Kind::MouseButton};
    e.button = button;
    e.down = down;
    e.position = position;
    enqueue(e);
}

void Input::queueMouseMove(Vector2 position) {
    Event e{Event::Kind::MouseMove};
    e.position = position;
    enqueue(e);
}

void Input::queueTouch(int fingerId, TouchPhase phase, Vector2 position) {
    Event e{Event::Kind::Touch};
    e.fingerId = fingerId;
    e.phase = phase;
    e.position = position;
    enqueue(e);
}

void Input::queueGamepadButton(GamepadButton button, bool down) {
    Event e{Event::Kind::GamepadButton};
    e.pad = button;
    e.down = down;
    enqueue(e);
}

void Input::beginFrame() {
    InputState& s = state();
    std::vector<Event> events;
    {
        // The lock covers just the swap. Events queued while this batch is applied land in the
        // emptied queue and wait for the next beginFrame.
        std::lock_guard lock(s.mutex);
        events.swap(s.queue);
    }
    // Edges and claims go before the new events set theirs; the held arrays carry over.
    s.wentDown.fill(false);
    s.wentUp.fill(false);
    s.taken.fill(false);
    s.mouseDown.fill(false);
    s.mouseUp.fill(false);
    s.padDown.fill(false);
    s.padUp.fill(false);
    // A finished touch stays listed for the frame in which it ended, so that game code can see the
    // phase, and goes at the start of the next one.
    std::erase_if(s.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2(0.0f);
    }
    for (const Event& e : events) {
        switch (e.kind) {
            case Event::Kind::Key:
                if (e.key == KeyCode::None || e.key == KeyCode::Count) {
                    break;
                }
                // An edge needs a change of the held state, so a repeated down for a held key
                // gives no second press. Down then up in one batch leaves held false but both
                // wentDown and wentUp true, so a quick tap is not lost.
                if (e.down && !s.held[index(e.key)]) {
                    s.wentDown[index(e.key)] = true;
                }
                if (!e.down && s.held[index(e.key)]) {
                    s.wentUp[index(e.key)] = true;
                }
                s.held[index(e.key)] = e.down;
                break;
            case Event::Kind::MouseButton:
                if (!validButton(e.button)) {
                    break;
                }
                s.mouse = e.position;
                if (e.down && !s.mouseHeld[e.button]) {
                    s.mouseDown[e.button] = true;
                }
                if (!e.down && s.mouseHeld[e.button]) {
                    s.mouseUp[e.button] = true;
                }
                s.mouseHeld[e.button] = e.down;
                break;
            case Event::Kind::MouseMove:
                s.mouse = e.position;
                break;
            case Event::Kind::GamepadButton: {
                if (!validPad(e.pad)) {
                    break;
                }
                const size_t i = padIndex(e.pad);
                if (e.down && !s.padHeld[i]) {
                    s.padDown[i] = true;
                }
                if (!e.down && s.padHeld[i]) {
                    s.padUp[i] = true;
                }
                s.padHeld[i] = e.down;
                break;
            }
            case Event::Kind::Touch: {
                auto it = std::find_if(s.touches.begin(), s.touches.end(),
                                       [&](const Touch& t) { return t.fingerId == e.fingerId; });
                if (e.phase == TouchPhase::Began) {
                    if (it == s.touches.end()) {
                        s.touches.push_back(
                            {e.fingerId, e.position, Vector2(0.0f), TouchPhase::Began});
                    }
                } else if (it != s.touches.end()) {
                    // Sums the motion over the batch, so it must run before the position is
                    // overwritten. From x = 10, moves to 14 and then 20 add 4 and 6, a delta of
                    // 10.
                    it->deltaPosition += e.position - it->position;
                    it->position = e.position;
                    // A touch that begins and moves within one batch keeps Began, so its start
                    // stays visible; another phase such as Ended does replace it.
                    if (it->phase != TouchPhase::Began || e.phase != TouchPhase::Moved) {
                        it->phase = e.phase;
                    }
                }
                break;
            }
        }
    }
    // Runs last because the named buttons are derived from the key and pad arrays just updated;
    // earlier it would read the previous frame's.
    VirtualButtons::update();
}

void Input::reset() {
    InputState& s = state();
    // Held until the function returns, and std::mutex is not recursive, so nothing called from
    // here may queue an event.
    std::lock_guard lock(s.mutex);
    s.queue.clear();
    s.held.fill(false);
    s.wentDown.fill(false);
    s.wentUp.fill(false);
    s.taken.fill(false);
    s.mouseHeld.fill(false);
    s.mouseDown.fill(false);
    s.mouseUp.fill(false);
    s.mouse = Vector2(0.0f);
    s.touches.clear();
    s.padHeld.fill(false);
    s.padDown.fill(false);
    s.padUp.fill(false);
    VirtualButtons::clearState();
}

}  // namespace engine
