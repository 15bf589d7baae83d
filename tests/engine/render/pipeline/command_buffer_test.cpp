/*
 * Records command lists, attaches them to a camera at a chosen event, renders a frame and reads
 * back the draws and clears the test device logged. A list only runs when the camera reaches its
 * event, and a target or matrix set in it holds for the commands that follow. Materials are flat
 * colours, so a draw can be recognised by its colour and the order of draws read straight from the
 * log.
 */
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/scene/command_buffer.h"
#include "tests/engine/render/pipeline/pipeline_test_support.h"

namespace engine::pipeline_test {
namespace {

using CommandBufferTest = PipelineTest;

TEST_F(CommandBufferTest, ReplaysInOrderAfterTheCameraOnItsTargetsAndMatrices) {
    Camera* cam = camera("Cam");
    MeshRenderer* car = box("Car", {0, 0, 0}, material(opaque, kRed));
    box("Glass", {0, 0, 5}, material(transparent, kGreen));
    // The size differs from the 640 × 360 screen, so the viewport check shows whether the target
    // switch took effect.
    auto shadowTex = std::make_shared<RenderTexture>(64, 32, 16);
    const Matrix4x4 view = glm::lookAt(Vector3(0, 10, 0), Vector3(0), Vector3(0, 0, 1));
    const Matrix4x4 proj = glm::ortho(-5.0f, 5.0f, -5.0f, 5.0f, 0.1f, 20.0f);
    auto flat = material(opaque, kBlue);
    auto decal = material(opaque, kWhite);

    auto buffer = std::make_shared<CommandBuffer>("planar shadow");
    buffer->setRenderTarget(shadowTex);
    buffer->clearRenderTarget(true, true, Color{1, 1, 1, 1});
    buffer->setViewProjectionMatrices(view, proj);
    buffer->drawRenderer(car, flat);
    // Null goes back to the camera's own target, here the screen, whose handle is 0. The view and
    // projection set above are not undone.
    buffer->setRenderTarget(nullptr);
    const Matrix4x4 where = glm::translate(Matrix4x4(1.0f), Vector3(0, -1, 0));
    buffer->drawMesh(boxMesh, where, decal);
    // The camera shares the list and does not copy it, so clearing the buffer later on also
    // empties what the camera runs.
    cam->addCommandBuffer(CameraEvent::AfterEverything, buffer);

    // A disabled renderer stays out of the camera's draw but a list still draws it.
    car->setEnabled(false);
    frame();
    ASSERT_EQ(device->draws.size(), 3u);
    EXPECT_TRUE(isColour(device->draws[0], kGreen)) << "the camera's own draws come first";

    const RecordedDraw& shadow = device->draws[1];
    EXPECT_TRUE(isColour(shadow, kBlue));
    EXPECT_EQ(shadow.target, shadowTex->gpuHandle());
    EXPECT_EQ(shadow.viewport, (IntRect{0, 0, 64, 32}));
    EXPECT_EQ(shadow.mat4("u_View"), view);
    EXPECT_EQ(shadow.mat4("u_Projection"), proj);
    // drawRenderer takes the model matrix from the renderer's transform, whereas drawMesh below
    // uses the one it is handed.
    EXPECT_EQ(shadow.mat4("u_Model"), car->transform().localToWorld());
    // The screen size the shader sees follows the target along with the viewport.
    EXPECT_EQ(shadow.vec4("u_ScreenParams").x, 64.0f);

    const RecordedDraw& back = device->draws[2];
    EXPECT_TRUE(isColour(back, kWhite));
    EXPECT_EQ(back.target, 0u);
    EXPECT_EQ(back.viewport, (IntRect{0, 0, 640, 360}));
    EXPECT_EQ(back.mat4("u_Model"), where);
    EXPECT_EQ(back.mat4("u_View"), view) << "matrices stay set for the rest of the list";

    // The first clear is the camera's own at the start of the frame; the second is the one
    // recorded in the list.
    ASSERT_EQ(device->clears.size(), 2u);
    EXPECT_EQ(device->clears[1].target, shadowTex->gpuHandle());
    EXPECT_EQ(shadowTex->lastRenderedFrame, RenderStats::frameIndex());

    // Cleared lists draw nothing; removed lists are not run.
    buffer->clear();
    device->reset();
    frame();
    // Only the glass is left, since the car is still disabled.
    EXPECT_EQ(device->draws.size(), 1u);
    // The list is filled again before it is removed, so the single draw below proves the removal
    // and not just an empty list.
    buffer->drawRenderer(car, flat);
    cam->removeCommandBuffer(CameraEvent::AfterEverything, buffer);
    device->reset();
    frame();
    EXPECT_EQ(device->draws.size(), 1u);
    EXPECT_EQ(cam->commandBufferCount(), 0);
}

TEST_F(CommandBufferTest, EventsRunAtTheirStagesAndPassesAndSubMeshesAreChosen) {
    Camera* cam = camera("Cam");
    auto twoPass = makeShader("Test/TwoPass", "RenderType=Opaque", true, "Outline");
    box("Solid", {0, 0, 0}, material(opaque, kRed));
    box("Glass", {0, 0, 3}, material(transparent, kGreen));
    // Works on a copy, so the box mesh shared with the other objects keeps its single sub-mesh.
    auto mesh = std::make_shared<Mesh>(*boxMesh);
    mesh->setSubMeshCount(2);
    std::vector<uint32_t> firstFace = boxMesh->triangles(0);
    // Six indices are two triangles, one face of the box. The count of 6 tells draws of sub-mesh 1
    // from the 36 of the whole box.
    firstFace.resize(6);
    mesh->setTriangles(std::move(firstFace), 1);
    GameObject* go = GameObject::create("Split");
    go->addComponent<MeshFilter>()->mesh = mesh;
    MeshRenderer* split = go->addComponent<MeshRenderer>();
    // The object is inactive, so its draws can only come from the command list.
    split->gameObject().setActive(false);

    struct Stage {
        CameraEvent event;
        Color color;
    };
    // Listed in the reverse of the order they run in, so a camera that simply replayed lists as
    // they were added would fail.
    const Stage stages[] = {{CameraEvent::AfterEverything, {0.9f, 0, 0}},
                            {CameraEvent::AfterSkybox, {0.8f, 0, 0}},
                            {CameraEvent::AfterForwardOpaque, {0.7f, 0, 0}},
                            {CameraEvent::BeforeForwardOpaque, {0.6f, 0, 0}}};
    for (const Stage& s : stages) {
        auto b = std::make_shared<CommandBuffer>();
        b->drawMesh(boxMesh, Matrix4x4(1.0f), material(opaque, s.color));
        cam->addCommandBuffer(s.event, b);
    }
    auto passes = std::make_shared<CommandBuffer>();
    // The last two arguments are the sub-mesh and the pass, where −1 stands for all the colour
    // passes.
    passes->drawRenderer(split, material(twoPass, kBlue), 1, -1);
    passes->drawRenderer(split, material(twoPass, kWhite), 0, 1);
    // Shares its event with the 0.9 list above; lists on one event run in the order they were
    // added.
    cam->addCommandBuffer(CameraEvent::AfterEverything, passes);
    frame();

    std::vector<float> order;
    for (const auto& d : device->draws) {
        // Red alone is enough to tell the stages apart. The solid box and the white draw read 1,
        // the glass and the blue draws 0, and their place in the sequence separates them.
        order.push_back(d.vec4("_Color").x);
    }
    // Before opaque, solid, after opaque, after sky, glass, after everything, then the pass list:
    // sub-mesh 1 with both colour passes (never ShadowCaster), sub-mesh 0 with pass 1 only.
    EXPECT_EQ(order, (std::vector<float>{0.6f, 1.0f, 0.7f, 0.8f, 0.0f, 0.9f, 0.0f, 0.0f, 1.0f}));
    // Four stage lists, two boxes and three draws from the pass list make nine. None of them is a
    // sky, so AfterSkybox runs even when no sky is drawn.
    ASSERT_EQ(device->draws.size(), 9u);
    EXPECT_EQ(device->draws[6].indexCount, 6u);
    EXPECT_EQ(device->draws[6].firstIndex, mesh->indexStart(1));
    EXPECT_EQ(device->draws[8].indexCount, 36u);
    EXPECT_NE(device->programNames[device->draws[8].program].find("Outline"), std::string::npos);
    EXPECT_EQ(device->programNames[device->draws[6].program].find("ShadowCaster"),
              std::string::npos);
}

}  // namespace
}  // namespace engine::pipeline_test
