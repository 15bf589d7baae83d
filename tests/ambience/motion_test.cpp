/*
 * Runs ambience components frame by frame in a small world and checks what they leave behind:
 * texture offsets, angles, camera zoom and planted trees. One fixture keeps a camera ready and
 * turns a change of finger distance into touches spread over several frames. The other seeds the
 * shared generator, lets a forest plant itself within one frame, copies the trees out and destroys
 * the objects, so that forests planted one after another in a test do not mix.
 */
#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "ambience/forest_maker.h"
#include "ambience/pinch_zoom.h"
#include "ambience/scrolling_texture.h"
#include "ambience/tube_rotate.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/mesh.h"
#include "engine/render/assets/shader.h"
#include "engine/render/scene/camera.h"
#include "engine/render/scene/mesh_filter.h"
#include "engine/render/scene/renderer.h"
#include "tests/ambience/ambience_fixture.h"

namespace {

using engine::Vector3;

TEST_F(AmbienceTest, ScrollingTextureFollowsGameTimeOnItsOwnMaterial) {
    auto shared = std::make_shared<engine::Material>(engine::Shader::find("Unlit/Texture"));
    engine::GameObject* go = engine::GameObject::create("Flag");
    go->addComponent<engine::MeshFilter>();
    auto* renderer = go->addComponent<engine::MeshRenderer>();
    renderer->sharedMaterials = {shared};
    go->addComponent<ambience::ScrollingTexture>()->scrollSpeed = 0.25f;
    frames(600);
    // 0.25 per second over 10 s of game time gives 2.5; the offset is not wrapped into 0..1.
    EXPECT_NEAR(renderer->material()->getTextureOffset("_MainTex").x, 2.5f, 1e-3f);
    EXPECT_EQ(shared->getTextureOffset("_MainTex").x, 0.0f) << "the shared material stays still";
    // At scale zero game time stands still while frames go on. An offset that counted frames
    // instead would move on by another 0.25.
    engine::Time::setTimeScale(0.0f);
    frames(60);
    EXPECT_NEAR(renderer->material()->getTextureOffset("_MainTex").x, 2.5f, 1e-3f);
    engine::Time::setTimeScale(1.0f);
}

TEST_F(AmbienceTest, TubeRotateTurnsByItsAnglesEveryFrame) {
    engine::GameObject* go = engine::GameObject::create("Sails");
    go->addComponent<ambience::TubeRotate>()->z = 3.0f;
    // Per frame, whatever the frame's length.
    frames(5, 1.0 / 60.0);
    // Ten frames of 3 degrees make 30. If the angle were scaled by time, these longer frames would
    // weigh six times as much as the first five.
    frames(5, 1.0 / 10.0);
    EXPECT_NEAR(go->transform().localEulerAngles().z, 30.0f, 1e-3f);
}

class PinchTest : public AmbienceTest {
protected:
    PinchTest() {
        engine::GameObject* go = engine::GameObject::create("GarageCamera");
        camera = go->addComponent<engine::Camera>();
        go->addComponent<ambience::PinchZoom>();
        frames(1);
    }
    // Finger 1 moves from `from` to `to` pixels right of finger 0 (a third finger stays put).
    void pinch(int fingers, float from, float to) {
        // Finger 0 rests at x = 500, so finger 1's offset is the distance between the two. A lone
        // finger moves itself, from 500 to 500 + `to`, and `from` then has no effect.
        const engine::Vector2 start[3] = {{500, 300}, {500 + from, 300}, {400, 300}};
        const int moving = fingers == 1 ? 0 : 1;
        for (int f = 0; f < fingers; ++f) {
            engine::Input::queueTouch(f, engine::TouchPhase::Began, start[f]);
        }
        // The start positions get a frame of their own, so that the move in the next frame has
        // something to be measured against.
        frames(1);
        const engine::Vector2 end = {500 + to, 300};
        engine::Input::queueTouch(moving, engine::TouchPhase::Moved, end);
        frames(1);
        for (int f = 0; f < fingers; ++f) {
            // Fingers lift where they last were, so the release itself adds no change of distance.
            engine::Input::queueTouch(f, engine::TouchPhase::Ended, f == moving ? end : start[f]);
        }
        frames(2);
    }
    engine::Camera* camera = nullptr;
};

TEST_F(PinchTest, PerspectivePinchZoomsAndClamps) {
    struct Case {
        float from, to, before, after;
    };
    // 40 pixels closer at half a degree each turns 60 into 80. The last two overshoot, to 60 - 195
    // and 100 + 200, and so end on the limits.
    const Case cases[] = {
        {100, 60, 60.0f, 80.0f},   // together: zoom out by half a degree a pixel
        {60, 100, 80.0f, 60.0f},   // apart: zoom in
        {10, 400, 60.0f, 0.1f},    // far apart: the narrowest angle
        {400, 0, 100.0f, 179.9f},  // together from far: the widest angle
    };
    for (const Case& c : cases) {
        camera->fieldOfView = c.before;
        pinch(2, c.from, c.to);
        EXPECT_NEAR(camera->fieldOfView, c.after, 1e-3f) << c.from << " -> " << c.to;
    }
}

TEST_F(PinchTest, OrthographicSizeStopsAtATenth) {
    camera->orthographic = true;
    camera->orthographicSize = 5.0f;
    pinch(2, 100, 96);
    EXPECT_NEAR(camera->orthographicSize, 7.0f, 1e-4f);
    // The size also changes by 0.5 a pixel: 4 pixels closer took 5 to 7. Opening by 300 from there
    // would give 7 - 150, which stops at 0.1.
    pinch(2, 0, 300);
    EXPECT_NEAR(camera->orthographicSize, 0.1f, 1e-6f);
}

TEST_F(PinchTest, OneOrThreeFingersDoNothing) {
    for (int fingers : {1, 3}) {
        camera->fieldOfView = 60.0f;
        // Both counts include a real move, 10 pixels for the lone finger and 90 for finger 1 of
        // three, so it is the finger count that must keep the angle still.
        pinch(fingers, 100, 10);
        EXPECT_EQ(camera->fieldOfView, 60.0f) << fingers;
    }
}

// One planted tree: where it stands, its scale and its rotation.
struct Tree {
    Vector3 position;
    float scale;
    Vector3 euler;
};

class ForestTest : public AmbienceTest {
protected:
    // Plants a forest with `amount` from a generator seeded with `seed`; returns its trees.
    std::vector<Tree> plant(int amount, uint64_t seed, float d = 2.0f) {
        // The generator is shared, so without reseeding a forest would depend on the numbers drawn
        // before it.
        engine::Random::shared().reseed(seed);
        engine::GameObject* tree = engine::GameObject::create("TreeTemplate");
        tree->addComponent<engine::MeshFilter>();
        tree->addComponent<engine::MeshRenderer>();
        tree->setActive(false);
        ground = engine::GameObject::create("Ground");
        auto* maker = engine::GameObject::create("Forest")->addComponent<ambience::ForestMaker>();
        maker->m_treeTemplate = tree;
        maker->m_amount = amount;
        maker->m_ground = ground;
        maker->m_radiusDistance = d;
        frames(1);
        std::vector<Tree> trees;
        std::vector<engine::GameObject*> copies;
        engine::World::current().visitAll(false, [&](engine::GameObject& go) {
            // Copies carry the template's name, so the template itself is told apart by its
            // address.
            if (go.name() == "TreeTemplate" && &go != tree) {
                copies.push_back(&go);
            }
            return true;
        });
        // Destroying waits until the visit is over, so the world does not change while it is being
        // walked. The copies have no parent, so they must be removed one by one.
        for (engine::GameObject* c : copies) {
            const engine::Transform& t = c->transform();
            EXPECT_EQ(t.parent(), nullptr);
            trees.push_back({t.position(), t.localScale().x, t.localEulerAngles()});
            engine::destroyImmediate(c);
        }
        // Saved before the ground is destroyed: after plant returns, read groundScale and not
        // `ground`.
        groundScale = ground->transform().localScale();
        engine::destroyImmediate(tree);
        engine::destroyImmediate(ground);
        engine::destroyImmediate(&maker->gameObject());
        return trees;
    }
    engine::GameObject* ground = nullptr;
    Vector3 groundScale{0.0f};
};

TEST_F(ForestTest, StaggeredGridPositions) {
    struct Case {
        int i, j;
        Vector3 at;
    };
    const float d = 2.0f;
    // A step in i is 2 * d along x, a step in j is 1.866 * d along z, and odd rows shift by +d,
    // negative ones too: (1, -3) gives x = 2d + d = 3d.
    const Case cases[] = {{0, 0, {0, 0, 0}},
                          {0, 1, {d, 0, 1.866f * d}},
                          {0, -1, {d, 0, -1.866f * d}},
                          {-2, -2, {-4 * d, 0, -2 * 1.866f * d}},
                          {1, -3, {3 * d, 0, -3 * 1.866f * d}}};
    for (const Case& c : cases) {
        const Vector3 p = ambience::forestCell(c.i, c.j, d);
        EXPECT_NEAR(p.x, c.at.x, 1e-5f) << c.i << "," << c.j;
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_NEAR(p.z, c.at.z, 1e-5f) << c.i << "," << c.j;
    }
}

TEST_F(ForestTest, AmountSetsTheCellsConsideredAndTheGroundScale) {
    struct Case {
        int amount;
        int half;  // cells run from -half to half; -1 means none
        Vector3 ground;
    };
    // The half is amount / 2 rounded down, so 5 and 4 both give 5 by 5 cells, and -1 gives -1
    // where integer division would give 0. The ground follows the amount itself, 10 in x and 9.33
    // in z per unit at this spacing, even below zero.
    const Case cases[] = {{5, 2, {50, 1, 46.65f}},
                          {4, 2, {40, 1, 37.32f}},
                          {0, 0, {0, 1, 0}},
                          {-1, -1, {-10, 1, -9.33f}}};
    for (const Case& c : cases) {
        // Over many seeds every considered cell gets planted at least once, and no other.
        std::set<std::pair<int, int>> seen;
        // A single forest leaves about half its cells empty. At that rate a given cell stays empty
        // through 40 forests about once in 10^12, and fixed seeds make the outcome repeatable.
        for (uint64_t seed = 1; seed <= 40; ++seed) {
            for (const Tree& t : plant(c.amount, seed)) {
                // Works the cell back out of the position: x = 6, z = -11.196 gives j = -3, shift
                // 1 and i = (3 - 1) / 2 = 1. Rounding would hide a tree off the grid, hence the
                // comparison with forestCell below.
                const int j = static_cast<int>(std::lround(t.position.z / (1.866f * 2.0f)));
                // Compared with 0 because -3 % 2 is -1 in C++, not 1.
                const int shift = j % 2 != 0 ? 1 : 0;
                const int i = static_cast<int>(std::lround((t.position.x / 2.0f - shift) / 2.0f));
                const Vector3 cell = ambience::forestCell(i, j, 2.0f);
                EXPECT_NEAR(t.position.x, cell.x, 1e-4f);
                EXPECT_NEAR(t.position.z, cell.z, 1e-4f);
                seen.insert({i, j});
                EXPECT_GE(t.scale, 1.0f);
                EXPECT_LE(t.scale, 1.5f);
            }
            EXPECT_NEAR(groundScale.x, c.ground.x, 1e-3f) << c.amount;
            EXPECT_EQ(groundScale.y, 1.0f);
            EXPECT_NEAR(groundScale.z, c.ground.z, 1e-3f) << c.amount;
        }
        std::set<std::pair<int, int>> expected;
        for (int i = -c.half; i <= c.half; ++i) {
            for (int j = -c.half; j <= c.half; ++j) {
                expected.insert({i, j});
            }
        }
        EXPECT_EQ(seen, expected) << c.amount;
    }
}

TEST_F(ForestTest, SameSeedPlantsTheSameForest) {
    const std::vector<Tree> first = plant(9, 7);
    const std::vector<Tree> again = plant(9, 7);
    const std::vector<Tree> other = plant(9, 8);
    ASSERT_EQ(first.size(), again.size());
    EXPECT_GT(first.size(), 20u);
    EXPECT_LT(first.size(), 80u) << "about half of 81 cells";
    for (size_t k = 0; k < first.size(); ++k) {
        EXPECT_EQ(first[k].position, again[k].position);
        EXPECT_EQ(first[k].scale, again[k].scale);
        EXPECT_EQ(first[k].euler, again[k].euler);
    }
    // The sizes are compared first because this form of std::equal reads as many trees from
    // `other` as `first` has, and would run past the end of a shorter forest.
    const bool differs =
        first.size() != other.size() ||
        !std::equal(first.begin(), first.end(), other.begin(), [](const Tree& a, const Tree& b) {
            return a.position == b.position && a.scale == b.scale;
        });
    EXPECT_TRUE(differs);
}

TEST_F(ForestTest, NoTemplateLeavesTheGroundAlone) {
    engine::GameObject* g = engine::GameObject::create("Ground");
    auto* maker = engine::GameObject::create("Forest")->addComponent<ambience::ForestMaker>();
    maker->m_amount = 5;
    maker->m_ground = g;
    frames(1);
    EXPECT_EQ(g->transform().localScale(), Vector3(1.0f));
}

}  // namespace
