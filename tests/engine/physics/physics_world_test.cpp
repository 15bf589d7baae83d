/*
 * Runs small scenes through whole engine frames and checks how the physics world behaves: resting
 * contact, the number of fixed steps per frame, interpolation, teleports and kinematic pushing,
 * slopes, repeatability, and objects destroyed while the simulation runs. Most tests build a scene
 * with the fixture's helpers, advance it with frames, and compare Transforms with the bodies' own
 * positions or with heights worked out by hand. The step counts expect a fixed step of 1/120
 * second, two per 60 Hz frame. The repeatability test builds its own engine twice, because it
 * needs two complete lifetimes to compare.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/physics/terrain_collider.h"
#include "engine/render/assets/terrain_data.h"
#include "physics_test_support.h"

namespace engine::physics_test {
namespace {

using PhysicsWorldTest = PhysicsTest;

TEST_F(PhysicsWorldTest, FallingSphereComesToRestOnABox) {
    box("Ground", {0, 0, 0}, {10, 1, 10});
    Rigidbody* rb = ball("Ball", {0.3f, 3, -0.2f});
    // Four seconds, enough to fall and settle. The ground's top is at 0.5 and the ball's radius is
    // 0.5, so the centre rests at 1.0.
    frames(240);
    EXPECT_NEAR(rb->transform().position().y, 1.0f, 0.02f);
    EXPECT_NEAR(rb->transform().position().x, 0.3f, 0.01f);
    EXPECT_LT(glm::length(rb->velocity()), 0.05f);
}

// Expected steps are the frame length, cut to a quarter second, times the time scale, divided by
// 1/120. A one-second stall at half speed gives 0.25 * 0.5 = 0.125 seconds, which is 15 steps;
// cutting after scaling would give 30.
TEST_F(PhysicsWorldTest, StepsCatchUpWithTheScaledClockOfEveryFrame) {
    struct Case {
        const char* name;
        float timeScale;
        double frame;
        int steps;
    };
    const Case cases[] = {
        {"a 60 Hz frame takes two steps", 1.0f, 1.0 / 60.0, 2},
        {"half speed takes one", 0.5f, 1.0 / 60.0, 1},
        {"a pause takes none", 0.0f, 1.0 / 60.0, 0},
        {"a 20 Hz frame takes six", 1.0f, 0.05, 6},
        {"a 10 Hz frame takes twelve", 1.0f, 0.1, 12},
        {"a quarter-second frame takes thirty", 1.0f, 0.25, 30},
        {"a one-second stall takes the clock's quarter second", 1.0f, 1.0, 30},
        {"a stall at half speed takes half of that", 0.5f, 1.0, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Time::setTimeScale(c.timeScale);
        frames(1, c.frame);
        EXPECT_EQ(physics.stepsLastFrame(), c.steps);
        // What the clock dropped from a stall is not carried over either.
        Time::setTimeScale(1.0f);
        // A one-second stall drops 0.75 seconds, or 90 steps. If they were kept, the following
        // frames would run more than their usual two.
        frames(3);
        EXPECT_EQ(physics.stepsLastFrame(), 2);
    }
}

// Physics time and game time stay together across frame rates, stalls included.
TEST_F(PhysicsWorldTest, StepsAddUpToTheScaledGameTime) {
    // Holds lengths above the quarter-second limit (2.0 and 0.3) among ordinary ones. A round adds
    // up to 0.7 seconds of game time after the cut, so twenty rounds make 14 seconds, or 1680
    // steps.
    const double lengths[] = {1.0 / 60.0, 0.1, 0.05, 2.0, 1.0 / 30.0, 0.3};
    const double step = Time::fixedDeltaTime();
    for (int round = 0; round < 20; ++round) {
        for (double dt : lengths) {
            frames(1, dt);
        }
    }
    // Up to one step of time may still be waiting for the next frame, hence the tolerance of a
    // single step.
    EXPECT_NEAR(static_cast<double>(physics.stepCount()) * step, Time::timeAsDouble(), step);
}

TEST_F(PhysicsWorldTest, ZeroTimeScaleHoldsBodiesWhereTheyAre) {
    Rigidbody* rb = ball("Ball", {0, 5, 0});
    rb->setVelocity({1, 2, 0});
    frames(10);
    const Vector3 held = rb->transform().position();
    Time::setTimeScale(0.0f);
    frames(60);
    // Compared exactly: during the pause not even a rounding error may creep into the pose.
    EXPECT_EQ(rb->transform().position(), held);
    Time::setTimeScale(1.0f);
    frames(2);
    EXPECT_NE(rb->transform().position(), held);
}

TEST_F(PhysicsWorldTest, InterpolatedTransformLiesBetweenTheLastTwoSteps) {
    // Without gravity the bodies keep a speed of 1 along x, so one step moves them by exactly the
    // step length in units, which the bounds below rely on.
    Physics::setGravity({0, 0, 0});
    Rigidbody* smooth = ball("Smooth", {0, 0, 0});
    smooth->interpolation = RigidbodyInterpolation::Interpolate;
    // Set 10 away in z so that the two balls do not touch.
    Rigidbody* plain = ball("Plain", {0, 0, 10});
    smooth->setVelocity({1, 0, 0});
    plain->setVelocity({1, 0, 0});
    const float step = Time::fixedDeltaTime();
    // The rendered pose runs one step behind; let the first steps pass.
    frames(4, 0.3 * step);
    float last = smooth->transform().position().x;
    for (int i = 0; i < 12; ++i) {
        // Frames of 0.3 steps: most frames take no step at all.
        frames(1, 0.3 * step);
        const float x = smooth->transform().position().x;
        const float latest = smooth->position().x;
        // The small slack is for rounding. The shown pose may equal the latest step or trail it by
        // at most one step's travel.
        EXPECT_LE(x, latest + 1e-6f);
        EXPECT_GE(x, latest - step - 1e-6f);
        // Strictly greater, so the pose has to advance even in frames that take no step. Showing
        // the last step unchanged would fail here.
        EXPECT_GT(x, last) << "frame " << i;
        last = x;
        // Without interpolation the Transform holds the body's latest position exactly.
        EXPECT_EQ(plain->transform().position(), plain->position());
    }
}

TEST_F(PhysicsWorldTest, MovingATransformTeleportsItsBodyAndKinematicBodiesFollow) {
    Rigidbody* rb = ball("Ball", {0, 5, 0});
    frames(5);
    // Written to the Transform, not the body: the next frame has to carry it into the simulation
    // instead of overwriting it with the old pose.
    rb->transform().setPosition({20, 5, 0});
    frames(1);
    EXPECT_NEAR(rb->position().x, 20.0f, 1e-5f);

    // A kinematic paddle pushes a resting ball along.
    box("Ground", {0, 0, 0}, {100, 1, 100});
    Rigidbody* target = ball("Target", {0, 1, 0});
    GameObject* paddle = GameObject::create("Paddle");
    paddle->transform().setPosition({-2, 1, 0});
    paddle->addComponent<BoxCollider>()->size = {0.5f, 2, 2};
    paddle->addComponent<Rigidbody>()->isKinematic = true;
    // Lets the target settle on the ground, whose top is at 0.5, before the paddle arrives.
    frames(30);
    for (int i = 0; i < 60; ++i) {
        // 60 moves of 0.05 take the paddle from -2 to 1. Its front face is 0.25 ahead of its
        // centre, so it reaches the ball's near side at -0.5 after about 25 frames and ends at
        // 1.25.
        paddle->transform().translate({0.05f, 0, 0});
        frames(1);
    }
    // A kinematic body goes where its Transform says, so neither the ball nor the ground may have
    // shifted it.
    EXPECT_NEAR(paddle->transform().position().x, 1.0f, 1e-4f);
    EXPECT_GT(target->transform().position().x, 1.2f);
}

// Each case puts a crate 20 units along a slope, runs 1.5 seconds and measures its travel along x.
// The same 30 degrees is tried as a tilted box and as a heightfield, so both kinds of surface must
// let the crate slide.
TEST_F(PhysicsWorldTest, BodiesSlideDownThirtyDegreeSlopesButRestOnGentleOnes) {
    struct Case {
        const char* name;
        bool terrain;
        float degrees;
        bool slides;
    };
    const Case cases[] = {
        {"tilted box, 30 degrees", false, 30.0f, true},
        {"heightfield, 30 degrees", true, 30.0f, true},
        {"heightfield, 5 degrees", true, 5.0f, false},
    };
    float offset = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Slopes of earlier cases remain in the scene; 200 units keep them clear of this one.
        offset += 200.0f;
        const float rise = std::tan(c.degrees * kDegToRad);
        // The surface's height at x (local to the case) falls as x grows.
        auto surface = [&](float x) { return 30.0f - rise * x; };
        if (c.terrain) {
            auto data = std::make_shared<TerrainData>();
            data->setHeightmapResolution(33);
            data->setSize({64, 60, 64});
            std::vector<float> heights(33 * 33);
            for (int y = 0; y < 33; ++y) {
                for (int x = 0; x < 33; ++x) {
                    // 33 samples over 64 units lie 2 apart, so sample x stands at 2 * x. Dividing
                    // by the terrain height of 60 turns world height into the stored fraction.
                    heights[static_cast<size_t>(y * 33 + x)] = surface(2.0f * x) / 60.0f;
                }
            }
            data->setHeights(0, 0, 33, 33, heights.data());
            auto* tc = GameObject::create("Slope")->addComponent<TerrainCollider>();
            tc->terrainData = data;
            // The terrain extends from its position towards positive x and z, so -32 puts the
            // crate's line at z 0 in the middle of its depth.
            tc->transform().setPosition({offset, 0, -32});
        } else {
            // The box is 1 thick, and half of that measured straight down through a tilted box is
            // 0.5 / cos, about 0.577 at 30 degrees. Lowering the centre by this puts the top face
            // on the surface line.
            BoxCollider* slope =
                box("Slope", {offset + 32, surface(32) - 0.5f / std::cos(c.degrees * kDegToRad), 0},
                    {80, 1, 20});
            slope->transform().setEulerAngles({0, 0, -c.degrees});
        }
        GameObject* crate = GameObject::create("Crate");
        // Starts the crate's centre 0.55 from the slope, measured at right angles to it, which is
        // about 0.635 straight up at 30 degrees. The crate is tilted like the slope so that it
        // lands flat.
        crate->transform().setPosition(
            {offset + 20, surface(20) + 0.55f / std::cos(c.degrees * kDegToRad), 0});
        crate->transform().setEulerAngles({0, 0, -c.degrees});
        crate->addComponent<BoxCollider>();
        Rigidbody* rb = crate->addComponent<Rigidbody>();
        frames(90);
        const float moved = rb->transform().position().x - (offset + 20);
        if (c.slides) {
            EXPECT_GT(moved, 2.0f);
        } else {
            EXPECT_LT(std::abs(moved), 0.25f);
        }
        const float x = rb->transform().position().x - offset;
        // The centre must lie above the surface where the crate is now, which catches one that
        // sank or fell through while sliding.
        EXPECT_GT(rb->transform().position().y, surface(x));
    }
}

// A pile of boxes and balls dropped onto a heightfield; the final poses of every body.
std::vector<float> runPile() {
    std::vector<float> out;
    {
        Engine eng;
        PhysicsWorld physics;
        eng.addSystem(&physics);
        auto data = std::make_shared<TerrainData>();
        data->setHeightmapResolution(33);
        data->setSize({32, 4, 32});
        std::vector<float> heights(33 * 33);
        for (int i = 0; i < 33 * 33; ++i) {
            // i % 33 is the column and i / 33 the row. The fractions stay between 0.25 and 0.75,
            // which makes hills between 1 and 3 units high at a terrain height of 4.
            heights[static_cast<size_t>(i)] =
                0.5f + 0.25f * std::sin(0.4f * (i % 33)) * std::cos(0.3f * (i / 33));
        }
        data->setHeights(0, 0, 33, 33, heights.data());
        GameObject::create("Ground")->addComponent<TerrainCollider>()->terrainData = data;
        std::vector<Rigidbody*> bodies;
        for (int i = 0; i < 24; ++i) {
            GameObject* go = GameObject::create("Body");
            // Small offsets in x and z make the bodies land on one another, so the run has many
            // contacts whose order could affect the outcome.
            go->transform().setPosition({14 + 0.37f * (i % 5), 6 + 1.1f * i, 15 + 0.29f * (i % 3)});
            go->transform().setEulerAngles({13.0f * i, 7.0f * i, 3.0f * i});
            if (i % 2 == 0) {
                go->addComponent<BoxCollider>()->size = {1, 0.5f, 0.8f};
            } else {
                go->addComponent<SphereCollider>();
            }
            Rigidbody* rb = go->addComponent<Rigidbody>();
            rb->interpolation = RigidbodyInterpolation::Interpolate;
            bodies.push_back(rb);
        }
        for (int f = 0; f < 300; ++f) {
            // Uneven frame lengths leave a changing remainder between steps, so stepping and
            // interpolation both have to repeat exactly.
            eng.frame(f % 3 == 0 ? 1.0 / 45.0 : 1.0 / 75.0);
        }
        for (Rigidbody* rb : bodies) {
            const Vector3 p = rb->transform().position();
            const Quaternion q = rb->transform().rotation();
            out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
    }
    return out;
}

TEST(PhysicsDeterminismTest, TwoRunsOfTheSameSceneEndBitIdentical) {
    const std::vector<float> first = runPile();
    const std::vector<float> second = runPile();
    ASSERT_EQ(first.size(), second.size());
    // Compares bytes, which is stricter than comparing floats: 0.0 and -0.0 are equal as numbers
    // but differ here.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    // The pile really moved and settled somewhere else than it started.
    EXPECT_LT(first[1], 6.0f);
}

// Destroys its target when a chosen frame's update runs.
class Destroyer : public Script {
    ENGINE_COMPONENT(Destroyer)
public:
    Object* target = nullptr;
    bool immediate = false;
    int atUpdate = 0;
    void update() override {
        // Fires once, in the update where the counter reaches zero: a start value of 2 means the
        // second update. Later updates go below zero and leave the target pointer, which may be
        // stale by then, alone. A start value of 0 goes straight to -1 and does not fire.
        if (--atUpdate == 0 && target != nullptr) {
            immediate ? destroyImmediate(target) : destroy(target);
        }
    }
};

// Each case lets a ball settle on its own ground, destroys one part during an update and runs on.
// Without the ground or its collider the ball falls; without its body the object stays where it
// was; without the object there is nothing left to measure.
TEST_F(PhysicsWorldTest, DestroyingCollidersAndBodiesMidSimulationIsSafe) {
    struct Case {
        const char* name;
        int what;  // 0 ground collider, 1 ball collider, 2 ball body, 3 ball object
        bool immediate;
        bool ballFalls;
    };
    const Case cases[] = {
        {"ground collider", 0, false, true}, {"ground collider at once", 0, true, true},
        {"ball's collider", 1, false, true}, {"ball's body", 2, true, false},
        {"ball's object", 3, false, false},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x += 20.0f;
        BoxCollider* ground = box("Ground", {x, 0, 0}, {4, 1, 4});
        Rigidbody* rb = ball("Ball", {x, 1.2f, 0});
        frames(30);
        // A Ref rather than a plain pointer, because one case destroys the object and the checks
        // below must be able to tell.
        Ref<GameObject> ballObject(&rb->gameObject());
        // Indexed by Case::what, so the order has to match the numbers listed there.
        Object* targets[] = {ground, rb->getComponent<SphereCollider>(), rb, &rb->gameObject()};
        auto* d = GameObject::create("Destroyer")->addComponent<Destroyer>();
        d->target = targets[c.what];
        d->immediate = c.immediate;
        d->atUpdate = 2;
        frames(60);
        if (ballObject && c.ballFalls) {
            EXPECT_LT(ballObject->transform().position().y, 0.0f);
        } else if (ballObject) {
            // The resting height: ground top at 0.5 plus the radius of 0.5.
            EXPECT_NEAR(ballObject->transform().position().y, 1.0f, 0.05f);
        }
        // The results are not checked. These queries go over the place where something was
        // destroyed, so a leftover reference would have a chance to show.
        Physics::raycast({x, 5, 0}, {0, -1, 0}, 10.0f);
        Physics::overlapSphere({x, 1, 0}, 2.0f);
    }
}

}  // namespace
}  // namespace engine::physics_test
