#pragma once

#include <memory>

#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/render/device/render_device.h"
#include "engine/render/pipeline/render_pipeline.h"
#include "tests/game/game_fixture.h"

// The game's shipped scenes with input, physics and rendering on the null device, so the
// per-draw hooks run without GPU work.
class NullDeviceScene : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        engine::Screen::setSize(1280, 720);
        device = engine::makeNullDevice();
        engine::RenderDevice::setCurrent(device.get());
        eng->addSystem(&input);
        eng->addSystem(&physics);
        eng->addSystem(&render);
    }
    void TearDown() override {
        eng->removeSystem(&render);
        eng->removeSystem(&physics);
        eng->removeSystem(&input);
        GameFixture::TearDown();
    }

    std::unique_ptr<engine::RenderDevice> device;
    engine::InputSystem input;
    engine::PhysicsWorld physics;
    engine::RenderSystem render;
};
