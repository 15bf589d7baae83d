// The world's lists of enabled renderers, lights and cameras, the cached active state they rest
// on, and material uniforms resolved once per material version.
#include <algorithm>
#include <functional>

#include "engine/core/world.h"
#include "engine/render/pipeline/material_uniforms.h"
#include "engine/render/scene/light.h"
#include "tests/engine/render/pipeline/pipeline_test_support.h"

namespace engine::pipeline_test {
namespace {

using FrameLists = PipelineTest;

bool listed(const Renderer* r) {
    // Compares pointers only; r itself is never dereferenced.
    const auto all = Renderer::all();
    return std::find(all.begin(), all.end(), r) != all.end();
}

// Each step changes one thing about the objects below and leaves "Box" drawable or not.
TEST_F(FrameLists, RenderersAreListedExactlyWhileDrawable) {
    // Box hangs below Mid, which hangs below Root. Hidden is a separate, inactive root that Mid is
    // moved to later.
    GameObject* root = GameObject::create("Root");
    GameObject* mid = GameObject::create("Mid", &root->transform());
    GameObject* hidden = GameObject::create("Hidden");
    hidden->setActive(false);
    MeshRenderer* r = box("Box", {0, 0, 0}, material(opaque, kRed), &mid->transform());
    // A bystander no step touches: taking Box out of the list and putting it back must not disturb
    // other entries.
    MeshRenderer* other = box("Other", {0, 0, 0}, material(opaque, kRed));

    struct Step {
        const char* what;
        std::function<void()> change;
        bool drawable;
    };
    // A renderer is drawable when it is enabled and every object above it is active. The steps
    // build on one another, so their order matters: r is disabled, then mid deactivated, then r
    // enabled again, and it stays out until mid is active too.
    const Step steps[] = {
        {"made active", [] {}, true},
        {"component disabled", [&] { r->setEnabled(false); }, false},
        {"parent deactivated while disabled", [&] { mid->setActive(false); }, false},
        {"enabled under an inactive parent", [&] { r->setEnabled(true); }, false},
        {"parent active again", [&] { mid->setActive(true); }, true},
        {"root deactivated", [&] { root->setActive(false); }, false},
        {"root active again", [&] { root->setActive(true); }, true},
        {"moved under an inactive object",
         [&] { mid->transform().setParent(&hidden->transform()); }, false},
        {"that object activated", [&] { hidden->setActive(true); }, true},
        {"moved back to the root", [&] { mid->transform().setParent(&root->transform()); }, true},
    };
    for (const Step& s : steps) {
        s.change();
        // The shared list, the state worked out from the object and the renderer's own record of
        // being listed have to agree after every step.
        EXPECT_EQ(listed(r), s.drawable) << s.what;
        EXPECT_EQ(r->isDrawable(), s.drawable) << s.what;
        EXPECT_EQ(r->isListed(), s.drawable) << s.what;
        EXPECT_TRUE(listed(other)) << s.what;
    }

    device->reset();
    frame();
    EXPECT_EQ(colourDraws(kRed), 0u) << "no camera yet";
    camera("Cam");
    frame();
    // Box and Other are both red, so two draws mean that each was drawn once.
    EXPECT_EQ(colourDraws(kRed), 2u);

    // Takes Box down along with its parent, so r must not be used from here on.
    destroyImmediate(mid);
    EXPECT_EQ(Renderer::all().size(), 1u);
    EXPECT_EQ(Renderer::all()[0], other);
}

TEST_F(FrameLists, LightsAndComponentsAddedLaterFollowTheirObject) {
    GameObject* lamp = GameObject::create("Lamp");
    lamp->setActive(false);
    Light* light = lamp->addComponent<Light>();
    EXPECT_TRUE(Light::all().empty()) << "added to an inactive object";
    lamp->setActive(true);
    ASSERT_EQ(Light::all().size(), 1u);
    EXPECT_EQ(Light::all()[0], light);
    // Destroys the component alone; the lamp object stays and can still be found by name.
    destroyImmediate(light);
    EXPECT_TRUE(Light::all().empty());
    EXPECT_NE(GameObject::find("Lamp"), nullptr);
}

TEST_F(FrameLists, EachWorldKeepsItsOwnLists) {
    box("Outer", {0, 0, 0}, material(opaque, kRed));
    ASSERT_EQ(Renderer::all().size(), 1u);
    {
        // A new world becomes the current one, which Renderer::all() and box() then work on. At
        // the end of the block the outer world is current again with its list untouched.
        World inner;
        EXPECT_TRUE(Renderer::all().empty());
        box("Inner", {0, 0, 0}, material(opaque, kRed));
        EXPECT_EQ(Renderer::all().size(), 1u);
    }
    ASSERT_EQ(Renderer::all().size(), 1u);
    EXPECT_EQ(Renderer::all()[0]->gameObject().name(), "Outer");
}

TEST_F(FrameLists, ActiveStateFollowsEveryAncestor) {
    GameObject* a = GameObject::create("A");
    GameObject* b = GameObject::create("B", &a->transform());
    GameObject* c = GameObject::create("C", &b->transform());
    GameObject* elsewhere = GameObject::create("Elsewhere");
    EXPECT_TRUE(c->activeInHierarchy());
    a->setActive(false);
    EXPECT_FALSE(c->activeInHierarchy());
    EXPECT_FALSE(b->activeInHierarchy());
    EXPECT_TRUE(elsewhere->activeInHierarchy());
    // B takes C along to an active parent while A is still inactive, so C's state has to be worked
    // out again although only B was moved.
    b->transform().setParent(&elsewhere->transform());
    EXPECT_TRUE(c->activeInHierarchy());
    elsewhere->setActive(false);
    EXPECT_FALSE(c->activeInHierarchy());
    // A null parent makes C a root of its own, so the inactive Elsewhere no longer affects it,
    // while B stays below it.
    c->transform().setParent(nullptr);
    EXPECT_TRUE(c->activeInHierarchy());
    EXPECT_FALSE(b->activeInHierarchy());
}

// Draws of one material read its values; a material that did not change is not looked at again.
TEST_F(FrameLists, MaterialUniformsResolveOncePerChange) {
    camera("Cam");
    auto shared = material(opaque, kRed);
    box("A", {-1, 0, 0}, shared);
    box("B", {1, 0, 0}, shared);
    frame();
    // Taken as a baseline, since the first frame may resolve more than once; the later checks only
    // ask whether the count grew.
    const uint64_t afterFirst = materialUniforms(*shared).resolveCount();
    EXPECT_GE(afterFirst, 1u);
    EXPECT_EQ(colourDraws(kRed), 2u);

    device->reset();
    shared->setColor("_Color", kRed);  // the same value: nothing to resolve
    frame();
    frame();
    EXPECT_EQ(materialUniforms(*shared).resolveCount(), afterFirst);
    // Two boxes over two frames give four draws, all from values resolved before.
    EXPECT_EQ(colourDraws(kRed), 4u);

    device->reset();
    shared->setColor("_Color", kGreen);
    frame();
    EXPECT_EQ(colourDraws(kGreen), 2u);
    EXPECT_EQ(colourDraws(kRed), 0u);
    // One change of colour has to reach both boxes, and the count must rise because the stored
    // values were out of date.
    EXPECT_GT(materialUniforms(*shared).resolveCount(), afterFirst);
}

TEST_F(FrameLists, TexturesAndCopiesStayCurrent) {
    camera("Cam");
    auto shared = material(opaque, kRed);
    auto tex = std::make_shared<RenderTexture>(4, 4, 0);
    shared->setTexture("_MainTex", tex);
    MeshRenderer* r = box("A", {0, 0, 0}, shared);
    frame();
    ASSERT_FALSE(device->draws.empty());
    const GpuHandle before = device->draws.back().texture("_MainTex");
    EXPECT_EQ(before, tex->gpuHandle());

    // A texture made again under a new handle reaches draws without the material changing.
    tex->release();
    device->reset();
    frame();
    ASSERT_FALSE(device->draws.empty());
    // The material did not change, so its values are not resolved again. The texture's handle
    // therefore has to be fetched for each draw and not kept with them.
    EXPECT_EQ(device->draws.back().texture("_MainTex"), tex->gpuHandle());
    // Makes sure the handle really is a new one; otherwise the check above would also pass with a
    // stale value.
    EXPECT_NE(tex->gpuHandle(), before);

    // A per-object copy resolves its own values, leaving the shared one alone.
    r->material()->setColor("_Color", kBlue);
    // Box A now draws with the copy that material() gave it, while B uses the shared material,
    // which must still be red.
    box("B", {2, 0, 0}, shared);
    device->reset();
    frame();
    EXPECT_EQ(colourDraws(kBlue), 1u);
    EXPECT_EQ(colourDraws(kRed), 1u);
}

}  // namespace
}  // namespace engine::pipeline_test
