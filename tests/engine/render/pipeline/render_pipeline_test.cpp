/*
 * Renders whole frames against a recording device and checks what reached it: which renderers
 * drew, in what order, into which target, and with what state and uniforms. Each test builds
 * cameras and boxes through the fixture's helpers, calls frame(), then reads the stored draws,
 * clears and presents or the frame statistics. Boxes are told apart by material colour, so most
 * tests give each box or draw a colour of its own. Tests that read the device again after a
 * further frame call device->reset() first, since its records otherwise add up. Camera events and
 * a small script record who was rendering at the time.
 */
#include <algorithm>
#include <functional>

#include "engine/render/scene/command_buffer.h"
#include "engine/render/scene/skybox.h"
#include "tests/engine/render/pipeline/pipeline_test_support.h"

namespace engine::pipeline_test {
namespace {

using RenderPipelineTest = PipelineTest;

// Calls back from onWillRenderObject.
class WillRender : public Script {
    ENGINE_COMPONENT(WillRender)
public:
    // May stay empty, in which case the script just records cameras. It runs after the recording,
    // so a render started inside it appends its camera behind the outer one.
    std::function<void()> hook;
    std::vector<Camera*> seen;
    void onWillRenderObject() override {
        // This method is re-entered when the hook renders another camera. Recording first keeps
        // the list in the order the calls began, {main, mirrorCam} in the nested test rather than
        // the reverse.
        seen.push_back(Camera::current());
        if (hook) {
            hook();
        }
    }
};

// B goes first because its depth is -1, although it was created second. A and C tie at depth 1 and
// keep the order in which they were enabled.
TEST_F(RenderPipelineTest, CamerasRenderByDepthThenEnableOrderWithEventsAroundEach) {
    Camera* a = camera("A", {0, 0, -10}, 1.0f, false);
    Camera* b = camera("B", {0, 0, -10}, -1.0f, true);
    Camera* c = camera("C", {0, 0, -10}, 1.0f, false);
    Camera* off = camera("Off", {0, 0, -10}, -5.0f, false);
    // Depth -5 would put this camera ahead of B, so its absence from the events can come only from
    // being disabled.
    off->setEnabled(false);
    std::vector<std::string> events;
    // The handlers write to `events` by reference, so the vector is declared before the handles
    // and outlives them.
    const auto pre = Camera::onPreRender.subscribe([&](Camera& cam) {
        EXPECT_EQ(Camera::current(), &cam);
        events.push_back("pre " + cam.gameObject().name());
    });
    const auto post = Camera::onPostRender.subscribe([&](Camera& cam) {
        EXPECT_EQ(Camera::current(), &cam);
        events.push_back("post " + cam.gameObject().name());
    });
    // Belongs to the frame and not to a camera: the expected list has it once, after the last
    // camera, and the render on demand below does not raise it.
    const auto overlay = RenderSystem::onOverlay.subscribe([&] { events.push_back("overlay"); });
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"pre B", "post B", "pre A", "post A", "pre C",
                                                "post C", "overlay"}));
    // Three cameras drew, yet the frame is presented once.
    EXPECT_EQ(device->presents, 1);
    EXPECT_EQ(Camera::current(), nullptr);
    std::string error;
    // The path cannot be written either, but the error names the failed read of the screen, so
    // that is the failure reported.
    EXPECT_FALSE(captureScreenshot("/nonexistent/shot.png", &error));
    EXPECT_NE(error.find("cannot read the screen"), std::string::npos) << error;

    // On demand, a disabled camera renders too, with the same events.
    events.clear();
    off->render();
    EXPECT_EQ(events, (std::vector<std::string>{"pre Off", "post Off"}));
    EXPECT_EQ(Camera::current(), nullptr);
    (void)a;
    (void)b;
    (void)c;
}

// Control goes from the main camera into the mirror's hook, from there into mirrorCam->render(),
// which calls the same hook again with mirrorCam current, and then back out to the main camera's
// own draw.
TEST_F(RenderPipelineTest, PerDrawHookSeesTheCurrentCameraAndNestedRendersRestoreIt) {
    Camera* main = camera("Main");
    auto mirrorTarget = std::make_shared<RenderTexture>(128, 128, 16);
    Camera* mirrorCam = camera("MirrorCam", {0, 0, -10}, 0, false);
    // Disabled so that frame() does not render it by itself. It draws just once, from the hook,
    // which keeps the total at two draws.
    mirrorCam->setEnabled(false);
    mirrorCam->targetTexture = mirrorTarget;
    MeshRenderer* mirror = box("Mirror", {0, 0, 0}, material(opaque, kRed));
    auto* hook = mirror->gameObject().addComponent<WillRender>();
    MeshRenderer* hidden = box("Hidden", {0, 0, -50}, material(opaque, kGreen));
    auto* hiddenHook = hidden->gameObject().addComponent<WillRender>();
    int nested = 0;
    // The test on the current camera also ends the recursion: the mirror is visible to mirrorCam
    // as well, so without it each nested render would start another.
    hook->hook = [&] {
        // Like a mirror: render the reflection from inside the hook, once.
        if (Camera::current() == main) {
            ++nested;
            mirrorCam->render();
            EXPECT_EQ(Camera::current(), main);
        }
    };
    frame();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(hook->seen, (std::vector<Camera*>{main, mirrorCam}));
    EXPECT_TRUE(hiddenHook->seen.empty()) << "behind the camera: culled, no hook";
    // The mirror camera drew into its texture, then the main camera drew on the screen.
    ASSERT_EQ(device->draws.size(), 2u);
    // The nested draw is recorded first because the hook runs before the main camera's draw of the
    // same renderer is submitted.
    EXPECT_EQ(device->draws[0].target, mirrorTarget->gpuHandle());
    EXPECT_EQ(device->draws[1].target, 0u);
    // The nested render used a 128x128 target, so the full 640x360 viewport here shows that the
    // outer camera's target and viewport were put back.
    EXPECT_EQ(device->draws[1].viewport, (IntRect{0, 0, 640, 360}));
    EXPECT_EQ(mirrorTarget->lastRenderedFrame, RenderStats::frameIndex());
}

// A camera that a later camera on the same target clears over entirely draws no renderers and
// triggers no per-draw hooks (so no mirror renders for it), yet keeps its events and command
// lists; anything short of a full clearing cover leaves it drawing. Drawn first, the would-be
// cover is the one covered.
TEST_F(RenderPipelineTest, CameraCoveredByALaterClearingCameraDrawsOnlyItsCommandLists) {
    struct Case {
        const char* name;
        // Applied to Cover, which starts as a full-screen camera at depth 1 and so draws after
        // Under.
        std::function<void(Camera& cover)> change;
        // Whether Under is expected to skip its renderers and their hooks.
        bool hidden;
        // Red draws by both cameras together: 2 when both draw the box, 1 when one of them is
        // covered or disabled.
        size_t redDraws;
    };
    auto target = std::make_shared<RenderTexture>(64, 64, 16);
    const auto clears = [](CameraClearFlags f) { return [f](Camera& c) { c.clearFlags = f; }; };
    const auto rect = [](Rect r) { return [r](Camera& c) { c.rect = r; }; };
    // The wide rect runs from -0.5 to 1.5 on both axes, so it still contains the whole 0 to 1
    // screen. In "drawn first" the roles swap: Under now clears over Cover, so Under draws the box
    // and Cover does not, which leaves one red draw with Under not hidden.
    const Case cases[] = {
        {"full screen, sky", [](Camera&) {}, true, 1},
        {"full screen, colour", clears(CameraClearFlags::SolidColor), true, 1},
        {"wider than the screen", rect({-0.5f, -0.5f, 2.0f, 2.0f}), true, 1},
        {"clears depth only", clears(CameraClearFlags::Depth), false, 2},
        {"clears nothing", clears(CameraClearFlags::Nothing), false, 2},
        {"half the screen", rect({0.0f, 0.0f, 0.5f, 1.0f}), false, 2},
        {"into a texture", [&](Camera& c) { c.targetTexture = target; }, false, 2},
        {"drawn first", [](Camera& c) { c.depth = -1.0f; }, false, 1},
        {"disabled", [](Camera& c) { c.setEnabled(false); }, false, 1},
    };
    for (const Case& c : cases) {
        Camera* under = camera("Under");
        Camera* cover = camera("Cover", {0, 0, -10}, 1.0f, false);
        c.change(*cover);
        MeshRenderer* seen = box("Seen", {0, 0, 0}, material(opaque, kRed));
        auto* hook = seen->gameObject().addComponent<WillRender>();
        auto list = std::make_shared<CommandBuffer>("silhouettes");
        // The list draws the same box in blue, so its draw can be counted apart from the red ones
        // made by the cameras.
        list->drawRenderer(seen, material(opaque, kBlue));
        under->addCommandBuffer(CameraEvent::AfterEverything, list);
        std::vector<std::string> events;
        auto heard = Camera::onPreRender.subscribe(
            [&](Camera& cam) { events.push_back(cam.gameObject().name()); });
        device->reset();
        frame();
        // Cover may have triggered the hook too, so this looks for Under and ignores the length of
        // the list.
        const bool underSeen =
            std::find(hook->seen.begin(), hook->seen.end(), under) != hook->seen.end();
        EXPECT_EQ(underSeen, !c.hidden) << c.name;
        EXPECT_EQ(colourDraws(kRed), c.redDraws) << c.name;
        EXPECT_EQ(colourDraws(kBlue), 1u) << c.name << ": the command list still runs";
        EXPECT_NE(std::find(events.begin(), events.end(), "Under"), events.end()) << c.name;
        // The handler refers to this pass's `events`, so it is dropped before the vector goes out
        // of scope.
        heard.reset();
        // The cases share one scene. A camera or red box left over from this one would add draws
        // to the next.
        destroyImmediate(&under->gameObject());
        destroyImmediate(&cover->gameObject());
        destroyImmediate(&seen->gameObject());
    }
}

TEST_F(RenderPipelineTest, OnlyActiveEnabledRenderersOnCulledLayersInViewDraw) {
    struct Case {
        const char* name;
        // Bit n lets layer n through: -1 has each bit set, and ~(1 << 4) passes every layer but 4.
        int cullingMask;
        std::function<void(MeshRenderer&)> change;
        bool drawn;
    };
    const int layer = 4;
    const Case cases[] = {
        {"plain", -1, [](MeshRenderer&) {}, true},
        {"layer culled", ~(1 << layer), [&](MeshRenderer& r) { r.gameObject().setLayer(layer); },
         false},
        {"other layer culled", ~(1 << layer), [](MeshRenderer&) {}, true},
        {"nothing culled in", 0, [](MeshRenderer&) {}, false},
        {"disabled", -1, [](MeshRenderer& r) { r.setEnabled(false); }, false},
        {"inactive", -1, [](MeshRenderer& r) { r.gameObject().setActive(false); }, false},
        {"inactive parent", -1,
         [](MeshRenderer& r) { r.transform().parent()->gameObject().setActive(false); }, false},
        {"behind the camera", -1,
         [](MeshRenderer& r) {
             r.transform().setPosition({0, 0, -30});
         },
         false},
        {"far outside the side", -1,
         [](MeshRenderer& r) {
             r.transform().setPosition({200, 0, 0});
         },
         false},
        {"no material", -1, [](MeshRenderer& r) { r.sharedMaterials.clear(); }, false},
    };
    Camera* cam = camera("Cam");
    for (const Case& c : cases) {
        // The parent gives the "inactive parent" case something to switch off, and destroying it
        // at the end takes the box along.
        GameObject* parent = GameObject::create(std::string("parent ") + c.name);
        MeshRenderer* r = box(c.name, {0, 0, 0}, material(opaque, kRed), &parent->transform());
        // One camera serves all the cases, so the mask is set again on each pass.
        cam->cullingMask = c.cullingMask;
        c.change(*r);
        device->reset();
        frame();
        EXPECT_EQ(colourDraws(kRed), c.drawn ? 1u : 0u) << c.name;
        // The renderer's own visibility flag has to agree with what was drawn, including when it
        // was culled or switched off.
        EXPECT_EQ(r->isVisible(), c.drawn) << c.name;
        destroyImmediate(parent);
    }
}

// Boxes are created in mixed order so that the draw order can come only from sorting. From the
// camera at z -10 their centres lie at 10 (NearOpaque), 12 (NearGlass), 30 (FarOpaque) and 35
// (FarGlass).
TEST_F(RenderPipelineTest, QueuesDrawOpaqueFrontToBackThenSkyThenTransparentBackToFront) {
    Camera* cam = camera("Cam", {0, 0, -10});
    auto sky = makeShader("Test/Sky", "RenderType=Background Queue=Background", false);
    auto skyMaterial = material(sky, kWhite);
    cam->gameObject().addComponent<SkyboxComponent>()->material = skyMaterial;
    // The red channel alone identifies each box in the recorded draws.
    const Color nearOpaque{0.1f, 0, 0}, farOpaque{0.2f, 0, 0};
    const Color nearGlass{0.3f, 0, 0}, farGlass{0.4f, 0, 0};
    box("FarOpaque", {0, 0, 20}, material(opaque, farOpaque));
    box("NearGlass", {0, 0, 2}, material(transparent, nearGlass));
    box("NearOpaque", {0, 0, 0}, material(opaque, nearOpaque));
    box("FarGlass", {0, 0, 25}, material(transparent, farGlass));
    frame();
    // Four boxes and the sky.
    ASSERT_EQ(device->draws.size(), 5u);
    EXPECT_TRUE(isColour(device->draws[0], nearOpaque));
    EXPECT_TRUE(isColour(device->draws[1], farOpaque));
    // The sky is recognised by its state: it leaves depth unwritten, so the transparent boxes
    // after it are still tested against the opaque ones alone.
    EXPECT_EQ(device->draws[2].state.depthWrite, false) << "the sky";
    EXPECT_EQ(device->draws[2].state.cull, CullMode::Off);
    EXPECT_TRUE(isColour(device->draws[3], farGlass));
    EXPECT_TRUE(isColour(device->draws[4], nearGlass));
    ASSERT_FALSE(device->clears.empty());
    EXPECT_TRUE(device->clears[0].color && device->clears[0].depth);

    // Other clear flags: no sky; depth-only and nothing clears leave colour alone.
    struct Case {
        CameraClearFlags flags;
        bool color, depth;
        size_t draws;
    };
    // Both flags drop the sky and keep the four boxes, hence 4 draws instead of 5.
    for (const Case& c : {Case{CameraClearFlags::SolidColor, true, true, 4},
                          Case{CameraClearFlags::Depth, false, true, 4}}) {
        cam->clearFlags = c.flags;
        device->reset();
        frame();
        ASSERT_EQ(device->clears.size(), 1u);
        EXPECT_EQ(device->clears[0].color, c.color);
        EXPECT_EQ(device->clears[0].depth, c.depth);
        EXPECT_EQ(device->draws.size(), c.draws);
    }
    cam->clearFlags = CameraClearFlags::Nothing;
    device->reset();
    frame();
    EXPECT_TRUE(device->clears.empty());
}

// The flag is global, and each draw records the value it has at that moment, so switching it
// around one camera must not touch the other's draw.
TEST_F(RenderPipelineTest, InvertCullingReachesTheDrawsMadeWhileItIsOn) {
    Camera* normal = camera("Normal", {0, 0, -10}, 0.0f);
    Camera* mirrored = camera("Mirrored", {0, 0, -10}, 1.0f, false);
    // A camera that cleared colour here would cover Normal completely, and Normal's box would not
    // be drawn at all. Clearing depth alone keeps both draws.
    mirrored->clearFlags = CameraClearFlags::Depth;
    box("Box", {0, 0, 0}, material(opaque, kRed));
    // Assigned for each camera and not just set for one, so Normal gets an explicit false.
    const auto pre =
        Camera::onPreRender.subscribe([&](Camera& c) { GL::invertCulling() = &c == mirrored; });
    const auto post = Camera::onPostRender.subscribe([&](Camera&) { GL::invertCulling() = false; });
    frame();
    ASSERT_EQ(device->draws.size(), 2u);
    EXPECT_FALSE(device->draws[0].state.invertWinding);
    EXPECT_TRUE(device->draws[1].state.invertWinding);
    (void)normal;
}

TEST_F(RenderPipelineTest, PerObjectMaterialsAreCopiedOnceAndChangeOnlyTheirRenderer) {
    camera("Cam");
    auto shared = material(opaque, kRed);
    MeshRenderer* a = box("A", {-1, 0, 0}, shared);
    MeshRenderer* b = box("B", {1, 0, 0}, shared);
    // The first request makes the copy and puts it in the renderer's slot, which is why
    // sharedMaterial() returns the copy from then on.
    const std::shared_ptr<Material> copy = a->material();
    EXPECT_NE(copy, shared);
    EXPECT_EQ(a->material(), copy) << "the same copy on every request";
    EXPECT_EQ(a->materials().front(), copy);
    EXPECT_EQ(a->sharedMaterial(), copy);
    EXPECT_EQ(b->sharedMaterial(), shared);
    // Changes A's copy alone: B still draws in red and the shared material keeps its colour.
    copy->setColor("_Color", kBlue);
    frame();
    EXPECT_EQ(colourDraws(kBlue), 1u);
    EXPECT_EQ(colourDraws(kRed), 1u);
    EXPECT_EQ(shared->color(), kRed);
    // A new shared material in the slot gets a fresh copy on the next request.
    a->setSharedMaterial(shared);
    EXPECT_NE(a->material(), copy);
    EXPECT_NE(a->material(), shared);
}

TEST_F(RenderPipelineTest, StatisticsCountEachFrameAfresh) {
    camera("Cam");
    std::vector<MeshRenderer*> boxes;
    // The boxes sit at x -2, 0 and 2, side by side in view.
    for (int i = 0; i < 3; ++i) {
        boxes.push_back(
            box("Box", {static_cast<float>(i) * 2.0f - 2.0f, 0, 0}, material(opaque, kRed)));
    }
    frame();
    EXPECT_EQ(RenderStats::lastFrame().drawCalls, 3);
    // A box has 12 triangles, so three boxes give 36.
    EXPECT_EQ(RenderStats::lastFrame().triangles, 36);
    EXPECT_EQ(RenderStats::lastFrame().shadowDrawCalls, 0);
    EXPECT_EQ(RenderStats::lastFrame().cameraRenders, 1);
    boxes[0]->setEnabled(false);
    frame();
    // Counts carried over from the first frame would give 5 draws here and 60 triangles.
    EXPECT_EQ(RenderStats::lastFrame().drawCalls, 2);
    EXPECT_EQ(RenderStats::lastFrame().triangles, 24);
}

TEST_F(RenderPipelineTest, ReplacementShaderDrawsMatchingTagsWithItself) {
    Camera* cam = camera("Cam");
    box("Solid", {-1, 0, 0}, material(opaque, kRed));
    box("Glass", {1, 0, 0}, material(transparent, kGreen));
    auto replacement = makeShader("Test/Replacement", "RenderType=Opaque", false);
    struct Case {
        std::string tag;
        size_t red, green;
    };
    // With a tag name, a renderer draws if its shader's value for that tag equals the
    // replacement's, so Opaque passes and the glass is left out. With an empty tag both draw. The
    // materials keep their own colours, so the boxes can still be counted.
    for (const Case& c : {Case{"RenderType", 1, 0}, Case{"", 1, 1}}) {
        cam->setReplacementShader(replacement, c.tag);
        device->reset();
        frame();
        EXPECT_EQ(colourDraws(kRed), c.red) << c.tag;
        EXPECT_EQ(colourDraws(kGreen), c.green) << c.tag;
        for (const auto& d : device->draws) {
            EXPECT_NE(device->programNames[d.program].find("Test/Replacement"), std::string::npos);
        }
    }
    cam->resetReplacementShader();
    device->reset();
    frame();
    EXPECT_EQ(colourDraws(kRed) + colourDraws(kGreen), 2u);
    EXPECT_EQ(device->programNames[device->draws[0].program].find("Test/Replacement"),
              std::string::npos);
}

TEST_F(RenderPipelineTest, DrawsCarryTheFrameUniformsAndMaterialValues) {
    Camera* cam = camera("Cam", {0, 1, -10});
    RenderSettings::fog() = true;
    RenderSettings::fogDensity() = 0.05f;
    RenderSettings::ambientLight() = {0.3f, 0.2f, 0.1f, 1.0f};
    auto m = material(opaque, kRed);
    auto tex = Texture2D::solid({0.5f, 0.5f, 0.5f, 1});
    m->setTexture("_MainTex", tex);
    m->setTextureScale("_MainTex", {2, 3});
    m->setFloat("_Undeclared", 7.0f);
    MeshRenderer* r = box("Box", {0, 0, 0}, m);
    // Moving the box off the origin gives it a model matrix other than identity, so leaving it out
    // of the product would show.
    r->transform().setPosition({0.5f, 0, 0});
    frame();
    ASSERT_EQ(device->draws.size(), 1u);
    const RecordedDraw& d = device->draws[0];
    const Matrix4x4 model = r->transform().localToWorld();
    EXPECT_EQ(d.mat4("u_Model"), model);
    // Matrices apply from right to left: model, then view, then projection. The comparison allows
    // 1e-4 because multiplying in another grouping rounds differently.
    const Matrix4x4 vp = cam->projectionMatrix() * cam->worldToCameraMatrix();
    const Matrix4x4 mvp = d.mat4("u_ModelViewProjection");
    for (int c = 0; c < 4; ++c) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(mvp[c][k], (vp * model)[c][k], 1e-4f);
        }
    }
    EXPECT_NEAR(d.vec4("u_CameraPosition").y, 1.0f, 1e-5f);
    EXPECT_EQ(d.vec4("u_FogParams"), Vector4(0.05f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(d.vec4("u_AmbientColor"), Vector4(0.3f, 0.2f, 0.1f, 1.0f));
    EXPECT_EQ(d.vec4("u_ScreenParams"), Vector4(640, 360, 1.0f / 640, 1.0f / 360));
    EXPECT_EQ(d.texture("_MainTex"), tex->gpuHandle());
    // Scale is in xy and offset in zw; the offset was never set and stays zero.
    EXPECT_EQ(d.vec4("_MainTex_ST"), Vector4(2, 3, 0, 0));
    EXPECT_EQ(d.floats("_Undeclared"), std::vector<float>{7.0f});
    // 12 triangles of 3 indices each.
    EXPECT_EQ(d.indexCount, 36u);
}

}  // namespace
}  // namespace engine::pipeline_test
