/*
 * Common ground for the interface tests: a component that records calls made by controls, a
 * fixture that runs an engine without a GPU, helpers that build UI objects, and a rectangle
 * comparison with a tolerance. A test builds its scene with makeCanvas, place and imageAt, then
 * moves it on with frames or tap and looks at the result. Screen size, stderr logging and the
 * current render device are shared by the process, so the fixture sets them on entry and resets
 * them on exit.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/input/input.h"
#include "engine/render/device/render_device.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/ui_frame.h"
#include "engine/ui/ui_types.h"

namespace engine::ui_test {

// The time step handed to the engine, so frames(60) asks for one second.
inline constexpr double kDt = 1.0 / 60.0;

// The receiving end of control bindings: records each call.
class Counter : public Script {
    ENGINE_COMPONENT(Counter)
public:
    std::vector<int> added;
    std::vector<float> levels;
    std::vector<bool> flags;
    int clicks = 0;

    void Add(int v) { added.push_back(v); }
    void Level(float v) { levels.push_back(v); }
    void Flag(bool v) { flags.push_back(v); }
    void Click() { ++clicks; }
    // Bindings and scripts reach the component through these names, such as op Add in an onClick
    // entry or the field Counter.clicks in a script. The recorded lists are not reflected; tests
    // read them directly.
    void reflect(Reflector& r) override {
        r.field("clicks", clicks);
        r.op("Add", &Counter::Add)
            .op("Level", &Counter::Level)
            .op("Flag", &Counter::Flag)
            .op("Click", &Counter::Click);
    }
};

// Resolves "/A/B" against the running world, inactive objects included.
class WorldPaths : public FieldContext {
public:
    GameObject* findObject(std::string_view path) const override {
        return World::current().findIncludingInactive(path);
    }
};

// A fresh engine on a 1280x720 screen with the null render device and pointer input.
class UiTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the device and input system already exist when
    // their addresses are handed out. Counter is registered here so that derived fixtures can bind
    // to it by name in their own constructors.
    UiTest() {
        Screen::setSize(1280, 720);
        Log::setStderrEnabled(false);
        Log::clearCapture();
        registerUiTypes();
        TypeRegistry::instance().add<Counter>();
        RenderDevice::setCurrent(device.get());
        eng.addSystem(&input);
    }
    ~UiTest() override {
        // This body runs before the members are destroyed, so the current-device pointer is
        // cleared while the device is still alive.
        RenderDevice::setCurrent(nullptr);
        Screen::setSize(1280, 720);
        Log::setStderrEnabled(true);
    }

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            eng.frame(kDt);
        }
    }
    // A player's tap: down in one frame, up in the next.
    void tap(Vector2 p) { tap(p, p); }
    // Press and release fall in separate frames, so controls see the pointer held in between. Two
    // different points model a press that slides away before it is let go.
    void tap(Vector2 down, Vector2 up) {
        Input::queueMouseButton(0, true, down);
        frames();
        Input::queueMouseButton(0, false, up);
        frames();
    }
    // The centre is dereferenced without a check, so the object must be one that has a place on
    // the screen.
    void tapOn(const GameObject& go) { tap(*uiScreenCenter(go)); }

    static GameObject* makeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        GameObject* go = GameObject::create(name);
        go->addComponent<Canvas>()->sortingOrder = sortingOrder;
        return go;
    }
    // A UI object anchored at one point of its parent.
    static GameObject* place(const std::string& name, GameObject* parent, Vector2 anchor,
                             Vector2 position, Vector2 size) {
        GameObject* go = GameObject::create(name, &parent->transform());
        auto* rt = go->addComponent<RectTransform>();
        // With both anchors at one point the rectangle does not stretch with its parent, so
        // sizeDelta is its full size.
        rt->anchorMin = rt->anchorMax = anchor;
        rt->anchoredPosition = position;
        rt->sizeDelta = size;
        return go;
    }
    static Image* imageAt(const std::string& name, GameObject* parent, Vector2 position,
                          Vector2 size, Color color = {1, 1, 1, 1}) {
        auto* img = place(name, parent, {0.5f, 0.5f}, position, size)->addComponent<Image>();
        img->color = color;
        return img;
    }
    static void set(Component& c, const std::string& field, const nlohmann::json& value) {
        WorldPaths paths;
        // A failed ASSERT leaves this helper but not the calling test, which carries on with the
        // field unset.
        ASSERT_TRUE(setField(c, field, value, paths)) << field;
    }

    // Declared before the engine, so it is destroyed after it.
    std::unique_ptr<RenderDevice> device = makeNullDevice();
    Engine eng;
    InputSystem input;
};

// Compares position and size one by one, and a NaN on either side counts as a difference. On
// failure the message prints both rectangles, which EXPECT_TRUE alone could not do.
inline ::testing::AssertionResult sameRect(const UiRect& actual, const UiRect& expected,
                                           float tolerance = 0.01f) {
    if (std::abs(actual.x - expected.x) <= tolerance &&
        std::abs(actual.y - expected.y) <= tolerance &&
        std::abs(actual.width - expected.width) <= tolerance &&
        std::abs(actual.height - expected.height) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.width << ", " << actual.height
           << ") is not (" << expected.x << ", " << expected.y << ", " << expected.width << ", "
           << expected.height << ")";
}

}  // namespace engine::ui_test
