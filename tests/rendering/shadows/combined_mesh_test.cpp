// The upkeep of combined shadow meshes: the per-frame (and sliced) check of the parts, the
// hand-over of "_meshMatrices" only when a slot changed, and the parts' reaction to their objects
// being switched off, on and destroyed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/assets/material.h"
#include "rendering/shadows/combined_mesh.h"
#include "rendering/shadows/combined_mesh_part.h"
#include "rendering/shadows/combined_shadows.h"
#include "tests/rendering/shadows/combined_test_support.h"

namespace rendering {
namespace {

using engine::GameObject;
using engine::Matrix4x4;
using engine::MeshRenderer;
using engine::Ref;
using engine::Vector3;
using namespace combined_test;

// A value no real placement has, to see whether a slot or the material was written.
const Matrix4x4 kMarker(7.0f);

// These tests follow the slots of one combined mesh from frame to frame. combine() builds it and
// returns it, and mark() then overwrites the slots with a value that no placement has, so a test
// can tell a slot that was written again from one that was left alone. Object i of `objects` owns
// slot i, because the list is handed over in the same order.
class CombinedMeshTest : public CombinedFixture {
protected:
    // `count` one-triangle objects combined into one mesh, checked after the combining frame.
    CombinedMesh* combine(int count) {
        auto mesh = triangleMesh();
        std::vector<Ref<GameObject>> list;
        for (int i = 0; i < count; ++i) {
            // Each object stands at x = i, so all slot matrices differ and a mix-up of two slots
            // fails a comparison.
            GameObject* go =
                &caster("Rock " + std::to_string(i), mesh, {float(i), 0, 0})->gameObject();
            objects.push_back(go);
            list.emplace_back(go);
        }
        shadows = combiner();
        // The list must be filled before the frame, since that frame does the combining. A filled
        // list also skips the gathering, which keeps the slot order equal to the order of
        // `objects`.
        shadows->solidObjectsList = list;
        frame();
        const auto all = combined();
        // EXPECT, because ASSERT needs a function returning void. The caller gets null and stops
        // with its own ASSERT_NE.
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? nullptr : all[0];
    }
    // Marks every slot and the material's array, so later writes show.
    static void mark(CombinedMesh& m) {
        std::fill(m.transforms.begin(), m.transforms.end(), kMarker);
        m.combineMaterial->setMatrixArray("_meshMatrices", {});
        // The flag has to go down as well. Left up, it would hand the matrices over in the next
        // frame and look like a change the test had caused.
        m.transformsChanged = false;
    }
    static CombinedMeshPart* part(GameObject* go) { return go->getComponent<CombinedMeshPart>(); }

    // Combining appends here and never clears, so a test that combines twice must empty it in
    // between. The pointers do not own the objects and dangle once these are destroyed.
    std::vector<GameObject*> objects;
    CombinedShadows* shadows = nullptr;
};

TEST_F(CombinedMeshTest, InitializeMakesAnEmptyMeshAndZeroMatrices) {
    auto* m = GameObject::create("M")->addComponent<CombinedMesh>();
    EXPECT_EQ(m->updateFrequency, 1);
    EXPECT_EQ(m->sliceIndex, 0);
    EXPECT_FALSE(m->transformsChanged);
    // Put in only so that the empty list after Initialize proves that it was cleared.
    m->sourceList.emplace_back(&m->gameObject());
    m->Initialize();
    ASSERT_TRUE(m->mesh);
    EXPECT_TRUE(m->mesh->vertices.empty());
    EXPECT_TRUE(m->sourceList.empty());
    // Sized to the matrix limit from the start and not to the number of objects, so slots without
    // an object hold zero matrices.
    ASSERT_EQ(m->transforms.size(), static_cast<size_t>(CombinedShadows::maxMatrices()));
    for (const Matrix4x4& t : m->transforms) {
        EXPECT_EQ(t, Matrix4x4(0.0f));
    }
    auto* p = GameObject::create("P")->addComponent<CombinedMeshPart>();
    EXPECT_EQ(p->index, -1);
    EXPECT_EQ(p->combineIndex, -1);
    EXPECT_FALSE(p->combinedMesh);
    // Without a combined mesh a part writes nothing.
    p->EnableDisable(true);
    p->UpdateManual();
}

TEST_F(CombinedMeshTest, FirstFrameHandsTheMatricesOverThenNothingMovesNothingIsWritten) {
    CombinedMesh* m = combine(3);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->transformsChanged) << "set by the combining";
    frame();
    EXPECT_FALSE(m->transformsChanged);
    const auto handed = matrixArray(*m);
    // The array is handed over whole: 200 entries here, of which three are in use.
    ASSERT_EQ(handed.size(), 200u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(handed[static_cast<size_t>(i)],
                  objects[static_cast<size_t>(i)]->transform().localToWorld());
    }
    EXPECT_EQ(handed[3], Matrix4x4(0.0f));

    mark(*m);
    for (int f = 0; f < 5; ++f) {
        frame();
    }
    EXPECT_EQ(m->transforms[0], kMarker) << "no slot written";
    EXPECT_TRUE(matrixArray(*m).empty()) << "nothing handed to the material";
}

TEST_F(CombinedMeshTest, AMovingPartUpdatesItsSlotAndTheMaterialEveryFrame) {
    CombinedMesh* m = combine(3);
    ASSERT_NE(m, nullptr);
    frame();
    mark(*m);
    GameObject* mover = objects[1];
    for (int f = 1; f <= 4; ++f) {
        mover->transform().setPosition({1, float(f), 0});
        frame();
        // Read after the frame, so slot and material are compared with the placement that this
        // very frame had to pick up.
        const Matrix4x4 now = mover->transform().localToWorld();
        EXPECT_EQ(m->transforms[1], now) << f;
        EXPECT_EQ(matrixArray(*m).at(1), now) << f;
        EXPECT_EQ(m->transforms[0], kMarker) << "the still ones stay as they were";
        EXPECT_FALSE(mover->transform().hasChanged());
    }
}

TEST_F(CombinedMeshTest, DeactivationZeroesTheSlotAtOnceAndReactivationRestoresIt) {
    struct Case {
        const char* name;
        void (*off)(CombinedMeshPart&);
        void (*on)(CombinedMeshPart&);
    };
    const Case cases[] = {
        {"object", [](CombinedMeshPart& p) { p.gameObject().setActive(false); },
         [](CombinedMeshPart& p) { p.gameObject().setActive(true); }},
        {"part", [](CombinedMeshPart& p) { p.setEnabled(false); },
         [](CombinedMeshPart& p) { p.setEnabled(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombinedMesh* m = combine(3);
        ASSERT_NE(m, nullptr);
        frame();
        CombinedMeshPart* p = part(objects[2]);
        c.off(*p);
        // No frame has run since the switch, so the zero must come from the part's reaction to
        // being disabled and not from the per-frame check. The material follows only with the next
        // frame.
        EXPECT_EQ(m->transforms[2], Matrix4x4(0.0f)) << "in the same frame";
        EXPECT_TRUE(m->transformsChanged);
        frame();
        EXPECT_EQ(matrixArray(*m).at(2), Matrix4x4(0.0f));
        // Moved while off: still no shadow.
        objects[2]->transform().setPosition({9, 9, 9});
        frame();
        EXPECT_EQ(m->transforms[2], Matrix4x4(0.0f));

        c.on(*p);
        // The slot gets the placement of now, {9, 9, 9}, and not the one held when the part was
        // switched off.
        EXPECT_EQ(m->transforms[2], objects[2]->transform().localToWorld());
        frame();
        EXPECT_EQ(matrixArray(*m).at(2), objects[2]->transform().localToWorld());
        // Without this the second case would append to the first one's dead pointers, and
        // objects[2] would name a destroyed object.
        objects.clear();
        clearScene();
    }
}

TEST_F(CombinedMeshTest, ADestroyedPartEmptiesItsEntryAndTheOthersKeepWorking) {
    CombinedMesh* m = combine(3);
    ASSERT_NE(m, nullptr);
    frame();
    engine::destroy(objects[0]);
    frame();  // freed at its end
    // The entry turns null but stays in the array. Removing it would shift the later parts away
    // from the slots their vertices refer to.
    EXPECT_FALSE(m->partsArray[0]);
    EXPECT_EQ(m->transforms[0], Matrix4x4(0.0f));
    frame();
    EXPECT_EQ(matrixArray(*m).at(0), Matrix4x4(0.0f));
    EXPECT_TRUE(m->partsArray[1]);

    // Slot 2 lies behind the emptied entry 0, so this shows that the check passes over a null
    // entry and goes on.
    objects[2]->transform().setPosition({0, 5, 0});
    frame();
    EXPECT_EQ(m->transforms[2], objects[2]->transform().localToWorld());
    EXPECT_EQ(matrixArray(*m).at(2), objects[2]->transform().localToWorld());

    // A part removed on its own does the same.
    engine::destroy(part(objects[1]));
    frame();
    EXPECT_FALSE(m->partsArray[1]);
    EXPECT_EQ(m->transforms[1], Matrix4x4(0.0f));
}

TEST_F(CombinedMeshTest, UpdateFrequencySpreadsTheChecksOverThatManyFrames) {
    CombinedMesh* m = combine(10);
    ASSERT_NE(m, nullptr);
    frame();
    m->updateFrequency = 3;
    m->sliceIndex = 0;
    struct Slice {
        int first, last;  // entries checked in that frame
    };
    // Ten parts over three frames: 10 / 3 gives 3 a frame, and the last frame takes the remainder
    // too, so it checks four (6 to 9). The fourth row shows the round starting over.
    const Slice slices[] = {{0, 2}, {3, 5}, {6, 9}, {0, 2}};
    for (const Slice& s : slices) {
        SCOPED_TRACE(s.first);
        mark(*m);
        // All ten move before every frame, so only the slice decides which slots are written.
        for (GameObject* go : objects) {
            go->transform().setPosition(go->transform().position() + Vector3(0, 1, 0));
        }
        frame();
        for (int i = 0; i < 10; ++i) {
            const bool inSlice = i >= s.first && i <= s.last;
            const Matrix4x4 expected =
                inSlice ? objects[static_cast<size_t>(i)]->transform().localToWorld() : kMarker;
            EXPECT_EQ(m->transforms[static_cast<size_t>(i)], expected) << i;
        }
        // Outside their slice the moved ones wait with their flag up.
        EXPECT_EQ(objects[s.first == 0 ? 9 : 0]->transform().hasChanged(), true);
    }
}

TEST_F(CombinedMeshTest, TeardownRemovesMeshesAndPartsAndRestoresCasting) {
    CombinedMesh* m = combine(2);
    ASSERT_NE(m, nullptr);
    // Ref turns false once its target is destroyed, so it can be tested after the frame, when the
    // raw pointer `m` must no longer be touched.
    const Ref<CombinedMesh> ref(m);
    const Ref<CombinedMeshPart> p(part(objects[0]));
    shadows->setEnabled(false);
    frame();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(p);
    for (GameObject* go : objects) {
        EXPECT_EQ(go->getComponent<MeshRenderer>()->shadowCastingMode,
                  engine::ShadowCastingMode::On);
    }
}

}  // namespace
}  // namespace rendering
