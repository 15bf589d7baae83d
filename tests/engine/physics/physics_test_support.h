/*
 * Shared fixture for the physics tests: it ties a PhysicsWorld to an Engine and offers helpers
 * that build boxes and balls and move time on. A test creates its objects, calls frames and reads
 * the results through the returned pointers.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/primitive_colliders.h"
#include "engine/physics/rigidbody.h"

namespace engine::physics_test {

inline constexpr double kFrame = 1.0 / 60.0;

// A fresh engine with a physics world, default physics settings and a quiet log.
class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() {
        Log::setStderrEnabled(false);
        eng.addSystem(&physics);
    }
    ~PhysicsTest() override { Log::setStderrEnabled(true); }

    // Each frame goes through the engine, so scripts, clock and physics advance together.
    void frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i) {
            eng.frame(dt);
        }
    }

    // size is the full extent: a box of height 1 at y 0 has its top at 0.5.
    static BoxCollider* box(const std::string& name, const Vector3& position, const Vector3& size) {
        auto* c = GameObject::create(name)->addComponent<BoxCollider>();
        c->transform().setPosition(position);
        c->size = size;
        return c;
    }

    static Rigidbody* ball(const std::string& name, const Vector3& position, float radius = 0.5f) {
        GameObject* go = GameObject::create(name);
        go->transform().setPosition(position);
        go->addComponent<SphereCollider>()->radius = radius;
        return go->addComponent<Rigidbody>();
    }

    // Declared before physics and so destroyed after it, which lets the world go while its engine
    // still exists.
    Engine eng;
    PhysicsWorld physics;
};

}  // namespace engine::physics_test
