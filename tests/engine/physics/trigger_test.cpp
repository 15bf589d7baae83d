/*
 * Runs trigger callbacks through whole simulated frames and checks who hears of an entry, and how
 * often. Scripts on both objects write to one shared list, which a test empties, fills by stepping
 * frames and then compares as a whole, so count and order both matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "physics_test_support.h"

namespace engine::physics_test {
namespace {

// Notes every trigger entry it hears of, as "Self<-Other".
class EntryLog : public Script {
    ENGINE_COMPONENT(EntryLog)
public:
    // The list is a function-local static shared by the scripts on all objects, and it outlives a
    // test, so it must be cleared before a scene is built or a new phase begins.
    static std::vector<std::string>& entries() {
        static std::vector<std::string> all;
        return all;
    }
    void onTriggerEnter(Collider& other) override {
        entries().push_back(gameObject().name() + "<-" + other.gameObject().name());
    }
};

// Destroys whatever enters its trigger, at once, inside the callback.
class Shredder : public Script {
    ENGINE_COMPONENT(Shredder)
public:
    void onTriggerEnter(Collider& other) override { destroyImmediate(&other.gameObject()); }
};

using TriggerTest = PhysicsTest;

TEST_F(TriggerTest, EachEntryIsReportedOnceToBothObjectsScripts) {
    EntryLog::entries().clear();
    BoxCollider* gate = box("Gate", {0, 0, 0}, {2, 2, 2});
    gate->isTrigger = true;
    gate->gameObject().addComponent<EntryLog>();
    // A second, disabled log sits on the same object; if it were called, "Gate<-Mover" would
    // appear twice.
    gate->gameObject().addComponent<EntryLog>()->setEnabled(false);

    GameObject* mover = GameObject::create("Mover");
    mover->transform().setPosition({-5, 0, 0});
    mover->addComponent<SphereCollider>();
    mover->addComponent<Rigidbody>()->isKinematic = true;
    mover->addComponent<EntryLog>();

    // A static collider inside the gate is never reported.
    box("Post", {0.5f, 0, 0}, {0.2f, 0.2f, 0.2f});

    struct Move {
        float x;
        int frames;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> entry{"Gate<-Mover", "Mover<-Gate"};
    // Rows build on each other: the last one reports an entry again only because the row before
    // moved the body out to x = 5.
    const Move moves[] = {
        {-5, 3, {}},     // outside
        {0, 1, entry},   // enters
        {0.3f, 10, {}},  // stays inside
        {1.3f, 5, {}},   // still touching the edge
        {5, 5, {}},      // leaves
        {0, 5, entry},   // comes back
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.x);
        EntryLog::entries().clear();
        mover->transform().setPosition({m.x, 0, 0});
        frames(m.frames);
        EXPECT_EQ(EntryLog::entries(), m.expected);
    }
}

TEST_F(TriggerTest, AFallingBodyEntersOnceAndScriptsMayDestroyItOnEntry) {
    EntryLog::entries().clear();
    BoxCollider* gate = box("Gate", {0, 0, 0}, {4, 1, 4});
    gate->isTrigger = true;
    gate->gameObject().addComponent<EntryLog>();
    Rigidbody* rb = ball("Ball", {0, 3, 0});
    rb->gameObject().addComponent<EntryLog>();
    frames(120);
    EXPECT_EQ(EntryLog::entries(), (std::vector<std::string>{"Gate<-Ball", "Ball<-Gate"}));
    // Ending below -5 shows that the trigger let the ball fall through instead of holding it.
    EXPECT_LT(rb->transform().position().y, -5.0f);

    // A trigger that destroys what enters it, at once, in the callback.
    EntryLog::entries().clear();
    BoxCollider* pit = box("Pit", {10, 0, 0}, {4, 1, 4});
    pit->isTrigger = true;
    // Shredder is added ahead of the log, and the empty list expected below depends on it acting
    // first.
    pit->gameObject().addComponent<Shredder>();
    pit->gameObject().addComponent<EntryLog>();
    // The Ref turns false once its object is destroyed, whereas a plain pointer could not be
    // tested afterwards.
    Ref<GameObject> victim(&ball("Victim", {10, 3, 0})->gameObject());
    victim->addComponent<EntryLog>();
    frames(60);
    EXPECT_FALSE(victim);
    // Neither the pit's log nor the victim's own may be called for an object already destroyed.
    EXPECT_TRUE(EntryLog::entries().empty());
}

}  // namespace
}  // namespace engine::physics_test
