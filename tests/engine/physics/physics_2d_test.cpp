#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/physics_2d.h"

namespace engine {
namespace {

TEST(Physics2DTest, OverlapPointPicksTheTopMostColliderHoldingThePoint) {
    Engine eng;
    auto make = [](const char* name, Vector3 position, float zTurn, bool circle) -> Collider2D* {
        GameObject* go = GameObject::create(name);
        go->transform().setPosition(position);
        go->transform().setEulerAngles({0, 0, zTurn});
        if (circle) {
            auto* c = go->addComponent<CircleCollider2D>();
            c->radius = 1.0f;
            return c;
        }
        auto* b = go->addComponent<BoxCollider2D>();
        b->size = {4, 1};
        return b;
    };
    Collider2D* panel = make("Panel", {0, 0, 5}, 0, false);
    Collider2D* button = make("Button", {1, 0, 1}, 0, true);
    Collider2D* bar = make("Bar", {10, 0, 0}, 90, false);
    Collider2D* hidden = make("Hidden", {-1.5f, 0, 0}, 0, true);
    hidden->setEnabled(false);
    Collider2D* shifted = make("Shifted", {0, 10, 0}, 0, true);
    static_cast<CircleCollider2D*>(shifted)->offset = {3, 0};
    shifted->transform().setLocalScale({2, 2, 1});

    struct Case {
        Vector2 point;
        Collider2D* expected;
    };
    const Case cases[] = {
        {{1.5f, 0.2f}, button},  // both hold it; the button is nearer the camera
        {{-1.5f, 0}, panel},     // only the panel (the disabled circle is skipped)
        {{1.5f, 0.8f}, button},  // outside the panel's height, inside the button
        {{10, 1.8f}, bar},       // the turned bar stands upright
        {{11.0f, 0}, nullptr},   // beside the turned bar
        {{6, 10}, shifted},      // offset and scale both double
        {{0, 10}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        EXPECT_EQ(Physics2D::overlapPoint(c.point), c.expected);
    }
    EXPECT_EQ(Physics2D::overlapPoint({1.5f, 0.2f}, LayerMask::maskOf(3)), nullptr);
}

}  // namespace
}  // namespace engine
