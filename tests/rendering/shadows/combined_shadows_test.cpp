// CombinedShadows: gathering, splitting by matrices and 16-bit vertex spans, the combined meshes
// with their matrix-index channel and parts, the enabling routine and the teardown. On the real
// engine without a GPU (no device: the "any other API" limit of 200 matrices).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/mesh.h"
#include "engine/render/assets/shader.h"
#include "engine/render/scene/mesh_filter.h"
#include "engine/render/scene/renderer.h"
#include "rendering/shadows/combined_mesh.h"
#include "rendering/shadows/combined_mesh_part.h"
#include "rendering/shadows/combined_shadows.h"
#include "rendering/shadows/shadow_types.h"
#include "tests/rendering/shadows/combined_test_support.h"

namespace rendering {
namespace {

using engine::CombineInstance;
using engine::GameObject;
using engine::IndexFormat;
using engine::Log;
using engine::Matrix4x4;
using engine::Mesh;
using engine::MeshRenderer;
using engine::Ref;
using engine::ShadowCastingMode;
using engine::Vector3;
using namespace combined_test;

using CombinedShadowsTest = CombinedFixture;

TEST_F(CombinedShadowsTest, RegisteredUnderItsNameWithTheFieldsInOrder) {
    registerShadowTypes();
    GameObject* go = GameObject::create("Shadows");
    // Adding by name returns the base type, so the cast proves that the name leads to the right
    // class and not merely to some component.
    auto* c = dynamic_cast<CombinedShadows*>(go->addComponent("CombinedShadows"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->solidObjectsList.empty());
    EXPECT_TRUE(c->alphaTestedObjectsList.empty());
    EXPECT_EQ(c->combinedMeshIndexFormat, IndexFormat::UInt32);
    // The comparison covers the order as well as the names, so reordering or renaming a registered
    // field fails here.
    EXPECT_EQ(engine::fieldNames(*c),
              (std::vector<std::string>{"combinedMeshShader", "solidObjectsList",
                                        "alphaTestedObjectsList", "combinedMeshIndexFormat"}));
    EXPECT_EQ(CombinedShadows::maxMatrices(), 200);
    // The one registration call has to cover the mesh and part components too.
    EXPECT_NE(dynamic_cast<CombinedMesh*>(go->addComponent("CombinedMesh")), nullptr);
    EXPECT_NE(dynamic_cast<CombinedMeshPart*>(go->addComponent("CombinedMeshPart")), nullptr);
}

// Nine casters, each differing from Rock in one respect, show what the gathering looks at. Static,
// disabled and inactive ones are left out, and the rest are split by shader name. The order within
// each list is the order of creation.
TEST_F(CombinedShadowsTest, GathersEnabledNonStaticRenderersOfActiveObjectsByShaderName) {
    auto tree = shaderNamed("Nature/SpeedTree Leaves");
    auto nature = shaderNamed("Hidden/Nature/Tree Creator Bark");
    // Shares the "Nature/" beginning with the tree shader but ends up in the solid list, so that
    // prefix alone does not make an object alpha-tested.
    auto other = shaderNamed("Nature/Grass");
    MeshRenderer* rock = caster("Rock", triangleMesh(), {0, 0, 0});
    MeshRenderer* speed = caster("SpeedTree", triangleMesh(), {1, 0, 0}, tree);
    MeshRenderer* creator = caster("TreeCreator", triangleMesh(), {2, 0, 0}, nature);
    MeshRenderer* grass = caster("Grass", triangleMesh(), {3, 0, 0}, other);
    MeshRenderer* noCast = caster("NoCast", triangleMesh(), {4, 0, 0});
    // Having casting off does not keep a renderer out: it is gathered and combined like the
    // others.
    noCast->shadowCastingMode = ShadowCastingMode::Off;
    MeshRenderer* bare = caster("NoMaterial", triangleMesh(), {5, 0, 0});
    // Without a material there is no shader name to go by, and the object counts as solid.
    bare->sharedMaterials.clear();
    caster("Static", triangleMesh(), {6, 0, 0})->gameObject().setStatic(true);
    caster("Disabled", triangleMesh(), {7, 0, 0})->setEnabled(false);
    caster("Inactive", triangleMesh(), {8, 0, 0})->gameObject().setActive(false);

    CombinedShadows* c = combiner();
    frame();
    EXPECT_EQ(names(c->solidObjectsList),
              (std::vector<std::string>{"Rock", "Grass", "NoCast", "NoMaterial"}));
    EXPECT_EQ(names(c->alphaTestedObjectsList),
              (std::vector<std::string>{"SpeedTree", "TreeCreator"}));
    EXPECT_EQ(combinedNames(),
              (std::vector<std::string>{"Combined Mesh For Shadows 0 - Solid",
                                        "Combined Mesh For Shadows 0 - AlphaTest"}));
    // Combined objects stop casting by themselves, or their shadows would be drawn a second time
    // beside the combined mesh's.
    for (MeshRenderer* r : {rock, speed, creator, grass, noCast, bare}) {
        EXPECT_EQ(r->shadowCastingMode, ShadowCastingMode::Off) << r->gameObject().name();
    }
    // The alpha-tested mesh cuts out with the first tree's texture.
    CombinedMesh* leaves = combined()[1];
    // Index 1 relies on the solid group being built before the alpha-tested one, as the names
    // above confirm.
    EXPECT_TRUE(leaves->combineMaterial->isKeywordEnabled("ENABLE_ALPHA_TEST"));
    EXPECT_EQ(leaves->combineMaterial->getTexture("_MainTex"), speedTreeTexture());
    EXPECT_FALSE(combined()[0]->combineMaterial->isKeywordEnabled("ENABLE_ALPHA_TEST"));
}

// One filled list is enough to stop the gathering for both groups. With only the solid list set,
// the alpha-tested list stays empty and just one mesh is made; `other` is in neither list and
// shows that unlisted casters are left alone.
TEST_F(CombinedShadowsTest, SceneListsBypassGathering) {
    struct Case {
        const char* name;
        bool solid, alpha;
        std::vector<std::string> meshes;
    };
    const Case cases[] = {
        {"solid list", true, false, {"Combined Mesh For Shadows 0 - Solid"}},
        {"alpha-tested list", false, true, {"Combined Mesh For Shadows 0 - AlphaTest"}},
        {"both",
         true,
         true,
         {"Combined Mesh For Shadows 0 - Solid", "Combined Mesh For Shadows 0 - AlphaTest"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MeshRenderer* listed = caster("Listed", triangleMesh(), {0, 0, 0});
        MeshRenderer* tree = caster("Tree", triangleMesh(), {1, 0, 0});
        MeshRenderer* other = caster("Other", triangleMesh(), {2, 0, 0});
        CombinedShadows* c = combiner();
        if (k.solid) {
            c->solidObjectsList = {&listed->gameObject()};
        }
        if (k.alpha) {
            c->alphaTestedObjectsList = {&tree->gameObject()};
        }
        frame();
        EXPECT_EQ(combinedNames(), k.meshes);
        EXPECT_EQ(c->solidObjectsList.size(), k.solid ? 1u : 0u);
        EXPECT_EQ(c->alphaTestedObjectsList.size(), k.alpha ? 1u : 0u);
        // Had the gathering run, this plain caster would have been picked up as solid, with its
        // casting turned off and a part added.
        EXPECT_EQ(other->shadowCastingMode, ShadowCastingMode::On);
        EXPECT_EQ(other->gameObject().getComponent<CombinedMeshPart>(), nullptr);
        EXPECT_EQ(listed->shadowCastingMode,
                  k.solid ? ShadowCastingMode::Off : ShadowCastingMode::On);
        // Removes casters and combiner, so the next case does not meet the meshes of this one.
        clearScene();
    }
}

// The casters are drawn by a shader that reads positions, the matrix slot and (to cut out) uv.
TEST_F(CombinedShadowsTest, CombinedMeshesKeepOnlyTheStreamsTheCasterShaderReads) {
    auto full = triangleMesh();
    // The three streams are filled on purpose: their absence from the combined mesh proves
    // something only if the source had them. Both casters share this mesh, so solid and
    // alpha-tested results come from the same input.
    full->normals.assign(3, Vector3(0, 0, -1));
    full->tangents.assign(3, engine::Vector4(1, 0, 0, -1));
    full->colors.assign(3, engine::Vector4(1));
    CombinedShadows* c = combiner();
    c->solidObjectsList = {&caster("Rock", full, {0, 0, 0})->gameObject()};
    c->alphaTestedObjectsList = {&caster("Tree", full, {1, 0, 0})->gameObject()};
    frame();
    const auto meshes = combined();
    ASSERT_EQ(meshes.size(), 2u);
    for (const CombinedMesh* m : meshes) {
        const bool alphaTested = m->gameObject().name().ends_with("AlphaTest");
        SCOPED_TRACE(m->gameObject().name());
        EXPECT_EQ(m->mesh->vertices.size(), 3u);
        // Both kinds need uv2, because it carries the matrix slot of each vertex.
        EXPECT_EQ(m->mesh->uv2.size(), 3u);
        // Only the alpha-tested mesh samples a texture to cut out, so the solid one goes without
        // uv.
        EXPECT_EQ(m->mesh->uv.size(), alphaTested ? 3u : 0u);
        EXPECT_TRUE(m->mesh->normals.empty());
        EXPECT_TRUE(m->mesh->tangents.empty());
        EXPECT_TRUE(m->mesh->colors.empty());
    }
    // The sources keep theirs.
    EXPECT_EQ(full->normals.size(), 3u);
}

// One object more than the limit of 200 matrices. Each has a single sub-mesh of three vertices, so
// the first mesh holds 200 × 3 = 600 vertices and the object left over opens a second mesh.
TEST_F(CombinedShadowsTest, TwoHundredAndOneObjectsMakeTwoMeshesOf200And1) {
    auto mesh = triangleMesh();
    std::vector<Ref<GameObject>> list;
    for (int i = 0; i < 201; ++i) {
        list.emplace_back(
            &caster("Rock " + std::to_string(i), mesh, {float(i), 0, 0})->gameObject());
    }
    CombinedShadows* c = combiner();
    c->solidObjectsList = list;
    frame();
    const auto meshes = combined();
    ASSERT_EQ(combinedNames(), (std::vector<std::string>{"Combined Mesh For Shadows 0 - Solid",
                                                         "Combined Mesh For Shadows 1 - Solid"}));
    EXPECT_EQ(meshes[0]->offset, 0);
    EXPECT_EQ(meshes[0]->numObjects, 200);
    EXPECT_EQ(meshes[0]->sourceList.size(), 200u);
    EXPECT_EQ(meshes[0]->mesh->vertices.size(), 600u);
    // The offset counts the instances that went into earlier meshes, so the second mesh starts at
    // 200.
    EXPECT_EQ(meshes[1]->offset, 200);
    EXPECT_EQ(meshes[1]->numObjects, 1);
    ASSERT_EQ(meshes[1]->sourceList.size(), 1u);
    EXPECT_EQ(meshes[1]->sourceList[0].get(), list[200].get());
    auto* last = list[200]->getComponent<CombinedMeshPart>();
    EXPECT_EQ(last->combinedMesh.get(), meshes[1]);
    // Slots count from zero again in each mesh: list[200] has slot 0 of the second one, while
    // list[199] has slot 199 of the first.
    EXPECT_EQ(last->index, 0);
    EXPECT_EQ(last->combineIndex, 0);
    auto* p199 = list[199]->getComponent<CombinedMeshPart>();
    EXPECT_EQ(p199->index, 199);
    EXPECT_EQ(meshes[0]->transforms[199], list[199]->transform().localToWorld());
    for (const CombinedMesh* m : meshes) {
        // The second mesh has a single object and still carries the full 200 slots.
        EXPECT_EQ(m->transforms.size(), 200u);
        EXPECT_EQ(m->gameObject().getComponent<MeshRenderer>()->shadowCastingMode,
                  ShadowCastingMode::ShadowsOnly);
        // The slots already hold complete local-to-world matrices, so the mesh's own object stays
        // at the origin and without a parent.
        EXPECT_EQ(m->gameObject().transform().position(), Vector3(0.0f));
        EXPECT_EQ(m->gameObject().transform().parent(), nullptr);
        EXPECT_EQ(m->mesh->indexFormat(), IndexFormat::UInt32);
    }
}

// Spans sum to exactly 65,500 (one mesh) or one more (two); 16-bit indices throughout.
TEST_F(CombinedShadowsTest, SixteenBitSplitAtExactly65500Vertices) {
    struct Case {
        const char* name;
        int second;
        std::vector<int> numObjects;
    };
    for (const Case& k : {Case{"exactly 65,500", 500, {2}}, Case{"one more", 501, {1, 1}}}) {
        SCOPED_TRACE(k.name);
        // 65,000 + 500 = 65,500 just fits into one mesh, while 65,000 + 501 = 65,501 sends B to a
        // second one.
        MeshRenderer* a = caster("A", spanMesh(65000), {0, 0, 0});
        MeshRenderer* b = caster("B", spanMesh(k.second), {1, 0, 0});
        CombinedShadows* c = combiner();
        c->combinedMeshIndexFormat = IndexFormat::UInt16;
        c->solidObjectsList = {&a->gameObject(), &b->gameObject()};
        frame();
        std::vector<int> counts;
        for (const CombinedMesh* m : combined()) {
            counts.push_back(m->numObjects);
            EXPECT_EQ(m->mesh->indexFormat(), IndexFormat::UInt16);
        }
        EXPECT_EQ(counts, k.numObjects);
        clearScene();
    }

    // The split itself, by a table of spans.
    struct Split {
        const char* name;
        std::vector<int> spans;
        IndexFormat format;
        // How many instances from the front go into the chunk; all others must come back in
        // `rest`.
        size_t chunk;
    };
    // 60,000 + 5,500 is exactly the limit, and one vertex more leaves the second instance for
    // later. An instance that is too large by itself is still taken when it comes first, since an
    // empty chunk would leave the same rest to split again and again.
    const Split splits[] = {
        {"all fit", {60000, 5500}, IndexFormat::UInt16, 2},
        {"over by one", {60000, 5501}, IndexFormat::UInt16, 1},
        {"32-bit ignores vertices", {60000, 60000}, IndexFormat::UInt32, 2},
        {"a lone oversized instance still forms a chunk", {70000, 3}, IndexFormat::UInt16, 1},
        {"empty sub-meshes add nothing", {65500, 0, 0}, IndexFormat::UInt16, 3},
    };
    for (const Split& s : splits) {
        SCOPED_TRACE(s.name);
        std::vector<CombineInstance> in, chunk, rest;
        for (int span : s.spans) {
            // A span of 0 stands for an instance without triangles, taken from sub-mesh 1 of
            // emptySubMeshMesh(); the other spans use sub-mesh 0 of a mesh made to that size.
            in.push_back(
                {span > 0 ? spanMesh(span) : emptySubMeshMesh(), span > 0 ? 0 : 1, Matrix4x4(1)});
        }
        CombinedShadows::SplitInstances(in, chunk, rest, s.format);
        EXPECT_EQ(chunk.size(), s.chunk);
        // The size of `in` is read after the call, so this also needs the split to leave its input
        // as it was.
        EXPECT_EQ(rest.size(), in.size() - s.chunk);
    }
    // The matrix limit applies to 32-bit indices too: of 450 instances 200 are taken and 250
    // remain, which two more splits would use up as 200 and 50.
    std::vector<CombineInstance> many(450, {triangleMesh(), 0, Matrix4x4(1)}), chunk, rest;
    CombinedShadows::SplitInstances(many, chunk, rest, IndexFormat::UInt32);
    EXPECT_EQ(chunk.size(), 200u);
    EXPECT_EQ(rest.size(), 250u);
}

// With 16-bit indices, one sub-mesh of 70,000 vertices gets a mesh of its own with 32-bit
// indices, and says so.
TEST_F(CombinedShadowsTest, ASubMeshTooLargeFor16BitIndicesGets32BitIndices) {
    MeshRenderer* small = caster("Small", triangleMesh(), {0, 0, 0});
    MeshRenderer* huge = caster("Huge", spanMesh(70000), {1, 0, 0});
    MeshRenderer* after = caster("After", triangleMesh(), {2, 0, 0});
    CombinedShadows* c = combiner();
    c->combinedMeshIndexFormat = IndexFormat::UInt16;
    // The huge one stands in the middle, so both neighbours show that the change of format stays
    // with its own mesh: the mesh before it and the one after it keep 16-bit indices.
    c->solidObjectsList = {&small->gameObject(), &huge->gameObject(), &after->gameObject()};
    frame();
    const auto meshes = combined();
    // The three objects would fit one mesh by their number. It is the 70,000 vertices that close
    // the first mesh early and leave no room for After in the second.
    ASSERT_EQ(meshes.size(), 3u);
    EXPECT_EQ(meshes[0]->mesh->indexFormat(), IndexFormat::UInt16);
    EXPECT_EQ(meshes[1]->mesh->indexFormat(), IndexFormat::UInt32);
    EXPECT_EQ(meshes[1]->mesh->vertices.size(), 70000u);
    EXPECT_EQ(meshes[2]->mesh->indexFormat(), IndexFormat::UInt16);
    EXPECT_TRUE(Log::contains("Combined Mesh For Shadows 1 - Solid holds one sub-mesh of 70000"));
}

TEST_F(CombinedShadowsTest, ThreeSubMeshesOfOneObjectShareOneMatrixIndex) {
    MeshRenderer* first = caster("First", triangleMesh(), {5, 0, 0});
    MeshRenderer* three = caster("Three", threeSubMeshMesh(), {0, 3, 0});
    CombinedShadows* c = combiner();
    c->solidObjectsList = {&first->gameObject(), &three->gameObject()};
    // Instances are counted by sub-mesh and not by object: 1 for First and 3 for Three.
    EXPECT_EQ(CombinedShadows::GetNumCombineInstances(c->solidObjectsList), 4);
    frame();
    const auto meshes = combined();
    ASSERT_EQ(meshes.size(), 1u);
    const CombinedMesh& m = *meshes[0];
    // Despite its name numObjects counts sub-mesh instances, hence 4, while sourceList and
    // partsArray have one entry for each of the two objects.
    EXPECT_EQ(m.numObjects, 4);
    EXPECT_EQ(m.sourceList.size(), 2u);
    EXPECT_EQ(m.partsArray.size(), 2u);
    // One part per object and mesh is enough, since all three sub-meshes move with the same
    // transform.
    EXPECT_EQ(three->gameObject().getComponents<CombinedMeshPart>().size(), 1u);
    // 3 vertices of First, then the spans 3 + 4 + 3 of Three's sub-meshes.
    ASSERT_EQ(m.mesh->vertices.size(), 13u);
    ASSERT_EQ(m.mesh->uv2.size(), 13u);
    for (size_t v = 0; v < 13; ++v) {
        // Vertices 0 to 2 point at slot 0, and 3 to 12 all at slot 1, whichever sub-mesh they came
        // from.
        EXPECT_EQ(m.mesh->uv2[v].x, v < 3 ? 0.0f : 1.0f) << v;
    }
    EXPECT_EQ(m.mesh->subMeshCount(), 1);
    EXPECT_EQ(m.transforms[1], three->transform().localToWorld());
    // Numbering by instance would have filled slots 2 and 3 for Three's other sub-meshes. They
    // stay zero, because slots are handed out by object.
    EXPECT_EQ(m.transforms[2], Matrix4x4(0.0f));
    // The bounds hold the origin and both objects where they stood.
    EXPECT_TRUE(m.mesh->bounds().contains({0, 0, 0}));
    EXPECT_TRUE(m.mesh->bounds().contains({5.5f, 0.5f, 0}));
    EXPECT_TRUE(m.mesh->bounds().contains({0.5f, 3.5f, 0}));
}

TEST_F(CombinedShadowsTest, SubMeshWithoutTrianglesTakesNoVertices) {
    auto mesh = emptySubMeshMesh();  // sub-mesh 0 one triangle, sub-mesh 1 empty
    EXPECT_EQ(CombinedShadows::GetSubMeshVertexCount2(*mesh, 0), 3);
    // For a sub-mesh without triangles the result is negative, here -4. Code that adds up vertices
    // has to take such a count as none, or the running total would shrink.
    EXPECT_EQ(CombinedShadows::GetSubMeshVertexCount2(*mesh, 1), 1 - 5);
    MeshRenderer* r = caster("Holey", mesh, {0, 0, 0});
    MeshRenderer* next = caster("Next", triangleMesh(), {1, 0, 0});
    CombinedShadows* c = combiner();
    c->solidObjectsList = {&r->gameObject(), &next->gameObject()};
    frame();
    const CombinedMesh& m = *combined().at(0);
    // The empty sub-mesh still counts as an instance, so Holey's two and Next's one make 3, though
    // it brings no vertices: 3 + 0 + 3 = 6 below.
    EXPECT_EQ(m.numObjects, 3);
    ASSERT_EQ(m.mesh->uv2.size(), 6u);
    EXPECT_EQ(m.mesh->uv2[2].x, 0.0f);
    // Next is the third instance but the second object, and so its vertices carry slot 1.
    EXPECT_EQ(m.mesh->uv2[3].x, 1.0f);
}

// 199 single-sub-mesh objects, then one of three sub-meshes: its first sub-mesh fills the first
// mesh, the other two start the second.
TEST_F(CombinedShadowsTest, AnObjectStraddlingTwoMeshesGetsTwoPartsBothUpdated) {
    // The mesh limit counts instances, so it can fall in the middle of an object. The object then
    // needs a slot in both meshes, and each of its parts looks after one of them.
    auto mesh = triangleMesh();
    std::vector<Ref<GameObject>> list;
    for (int i = 0; i < 199; ++i) {
        list.emplace_back(&caster("Rock " + std::to_string(i), mesh, {0, 0, 0})->gameObject());
    }
    MeshRenderer* straddler = caster("Straddler", threeSubMeshMesh(), {0, 0, 5});
    list.emplace_back(&straddler->gameObject());
    CombinedShadows* c = combiner();
    c->solidObjectsList = list;
    frame();
    const auto meshes = combined();
    ASSERT_EQ(meshes.size(), 2u);
    // 199 rocks and the first of the straddler's sub-meshes fill the mesh to its limit of 200; the
    // remaining two go into the next.
    EXPECT_EQ(meshes[0]->numObjects, 200);
    EXPECT_EQ(meshes[1]->numObjects, 2);
    const auto parts = straddler->gameObject().getComponents<CombinedMeshPart>();
    // An object may thus have several parts, so getComponent, which returns a single one, does not
    // reach all slots of a straddling object.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0]->combinedMesh.get(), meshes[0]);
    // The last slot of the first mesh, while the second part below starts at slot 0 of its own
    // mesh.
    EXPECT_EQ(parts[0]->index, 199);
    EXPECT_EQ(parts[0]->combineIndex, 199);
    EXPECT_EQ(parts[1]->combinedMesh.get(), meshes[1]);
    EXPECT_EQ(parts[1]->index, 0);
    EXPECT_EQ(parts[1]->combineIndex, 0);
    EXPECT_EQ(meshes[1]->mesh->vertices.size(), 7u);  // spans 4 + 3

    // Moved before the parts' first frame: still picked up.
    straddler->transform().setPosition({2, 0, 7});
    frame();
    const Matrix4x4 now = straddler->transform().localToWorld();
    EXPECT_EQ(meshes[0]->transforms[199], now);
    // Both parts watch one transform with a single hasChanged flag. If the first part's check
    // cleared the flag and the second relied on it alone, this slot would keep the old placement
    // and part of the object's shadow would stay behind.
    EXPECT_EQ(meshes[1]->transforms[0], now);
    EXPECT_EQ(matrixArray(*meshes[0])[199], now);
    EXPECT_EQ(matrixArray(*meshes[1])[0], now);
}

// Goes through a full build, teardown and rebuild. The gathered lists outlive the teardown and are
// used again, while meshes, parts and the casting mode are undone each time.
TEST_F(CombinedShadowsTest, DisableThenEnableRebuildsUnderTheSameNamesFromZero) {
    MeshRenderer* rock = caster("Rock", triangleMesh(), {0, 0, 0});
    MeshRenderer* noCast = caster("Shy", triangleMesh(), {1, 0, 0});
    noCast->shadowCastingMode = ShadowCastingMode::Off;
    caster("Tree", triangleMesh(), {2, 0, 0}, shaderNamed("Nature/SpeedTree"));
    CombinedShadows* c = combiner();
    frame();
    const std::vector<std::string> built = combinedNames();
    ASSERT_EQ(built.size(), 2u);

    c->setEnabled(false);
    // Shadow casting is back at once, for the one that had it off before too.
    EXPECT_EQ(rock->shadowCastingMode, ShadowCastingMode::On);
    EXPECT_EQ(noCast->shadowCastingMode, ShadowCastingMode::On);
    // The meshes and parts are looked for only after a frame, which gives their destruction time
    // to finish; the casting mode above needed no such wait.
    frame();
    EXPECT_TRUE(combinedNames().empty());
    EXPECT_EQ(rock->gameObject().getComponent<CombinedMeshPart>(), nullptr);
    // Rock and Shy stay listed after disabling, and this filled list is what lets the next
    // enabling skip the gathering.
    EXPECT_EQ(c->solidObjectsList.size(), 2u);

    // Two rounds, so anything left over from a teardown would show: a name counted on from 1
    // instead of 0, or a second part on the rock.
    for (int round = 0; round < 2; ++round) {
        c->setEnabled(true);
        frame();
        EXPECT_EQ(combinedNames(), built);
        EXPECT_EQ(c->solidObjectsList.size(), 2u) << "not gathered again";
        EXPECT_EQ(rock->gameObject().getComponents<CombinedMeshPart>().size(), 1u);
        EXPECT_EQ(rock->shadowCastingMode, ShadowCastingMode::Off);
        c->setEnabled(false);
        frame();
    }
    EXPECT_TRUE(combinedNames().empty());
}

// Enabling only starts a routine, and the combining comes at the end of the frame. A component
// disabled before that point must leave the scene untouched.
TEST_F(CombinedShadowsTest, ARoutineWhoseComponentWasDisabledBeforeTheFrameEndedDoesNotCombine) {
    MeshRenderer* rock = caster("Rock", triangleMesh(), {0, 0, 0});
    CombinedShadows* c = combiner();
    c->setEnabled(false);
    frame();
    EXPECT_TRUE(combinedNames().empty());
    EXPECT_TRUE(c->solidObjectsList.empty()) << "not even gathered";
    EXPECT_EQ(rock->shadowCastingMode, ShadowCastingMode::On);

    // Off and on again within one frame: combined once, by the second enabling.
    c->setEnabled(true);
    // The first enabling has already started a routine when this switches the component off, and
    // that routine must not combine alongside the one started by the next enabling.
    c->setEnabled(false);
    c->setEnabled(true);
    frame();
    EXPECT_EQ(combinedNames(), (std::vector<std::string>{"Combined Mesh For Shadows 0 - Solid"}));
    // A second run in the same frame would have given the rock a second part.
    EXPECT_EQ(rock->gameObject().getComponents<CombinedMeshPart>().size(), 1u);
}

TEST_F(CombinedShadowsTest, MissingShaderIsLoggedAndNothingIsCombined) {
    // An asset root with an empty shaders folder makes the lookup by name fail, which is the only
    // way the combiner can come by its shader here, as none is set on it.
    const std::filesystem::path empty =
        std::filesystem::path(testing::TempDir()) / "combined_shadows_no_shaders";
    std::filesystem::create_directories(empty / "shaders");
    engine::Assets::setRoot(empty.string());
    MeshRenderer* rock = caster("Rock", triangleMesh(), {0, 0, 0});
    CombinedShadows* c = combiner();
    frame();
    expectedErrors = 1;
    EXPECT_EQ(Log::count("Could not find shader RE/CombineMesh, make sure you attach it to this "
                         "script or put it in the always included shaders list !"),
              1u);
    EXPECT_TRUE(combinedNames().empty());
    // Without a shader no combined mesh replaces the rock's shadow, so the rock must go on casting
    // its own. Its casting may therefore be turned off only once the shader has been found.
    EXPECT_EQ(rock->shadowCastingMode, ShadowCastingMode::On);
    // The gathering comes before the shader is looked up, so the list is filled even though
    // nothing was combined.
    EXPECT_EQ(c->solidObjectsList.size(), 1u);
    // The root is shared by the whole process and has to be put back for the tests that follow.
    // The checks above are all EXPECTs, because a failing ASSERT would return before this line.
    engine::Assets::setRoot(SLOPESTER_ASSET_DIR);
}

TEST_F(CombinedShadowsTest, ShaderIsFoundByNameWhenNotSet) {
    caster("Rock", triangleMesh(), {0, 0, 0});
    CombinedShadows* c = combiner();
    frame();
    // The shader found is stored in the component's own field, and the mesh's material below uses
    // that same one.
    ASSERT_TRUE(c->combinedMeshShader);
    EXPECT_EQ(c->combinedMeshShader->name(), "RE/CombineMesh");
    EXPECT_EQ(combined().at(0)->combineMaterial->shader(), c->combinedMeshShader);
    const auto* prop = c->combinedMeshShader->property("_meshMatrices");
    ASSERT_NE(prop, nullptr);
    // The array declared in the shader must be as long as the one the meshes hand over, so a
    // change to the limit has to be made in both places.
    EXPECT_EQ(prop->arraySize, CombinedShadows::maxMatrices());
}

// A list filled by hand can hold entries that cannot be combined: here an object without a
// renderer and one destroyed in the meantime. Both are passed over, and the usable ones are
// combined as if the others had not been listed.
TEST_F(CombinedShadowsTest, ListedObjectsWithoutAMeshAreLeftOutWithAWarning) {
    MeshRenderer* rock = caster("Rock", triangleMesh(), {0, 0, 0});
    GameObject* empty = GameObject::create("Empty");
    MeshRenderer* gone = caster("Gone", triangleMesh(), {1, 0, 0});
    MeshRenderer* last = caster("Last", triangleMesh(), {2, 0, 0});
    CombinedShadows* c = combiner();
    c->solidObjectsList = {&rock->gameObject(), empty, &gone->gameObject(), &last->gameObject()};
    // Destroyed at once and not at the end of the frame, so the list already has a dead reference
    // when the combining reads it.
    engine::destroyImmediate(&gone->gameObject());
    frame();
    EXPECT_TRUE(Log::contains("\"Empty\" has no mesh renderer with a readable mesh"));
    const CombinedMesh& m = *combined().at(0);
    EXPECT_EQ(m.numObjects, 2);
    // Last is the fourth entry in the list but gets slot 1: slots are numbered over the objects
    // actually used, so skipped entries leave no gaps.
    EXPECT_EQ(last->gameObject().getComponent<CombinedMeshPart>()->index, 1);
}

}  // namespace
}  // namespace rendering
