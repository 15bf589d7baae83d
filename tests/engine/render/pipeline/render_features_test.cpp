/*
 * Checks projectors, reflection probes, a camera's image effects and the setting of component
 * fields by name. Apart from the last, the tests build a scene, run frames or render a probe
 * directly, then follow the recorded draws from target to target. The image-effect tests point the
 * asset root at a temporary folder, which lets them decide which effect shaders exist. That root
 * and the shader library are shared by the whole process, so their fixture restores both.
 */
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/reflection.h"
#include "engine/core/type_registry.h"
#include "engine/render/device/system_info.h"
#include "engine/render/scene/image_effects.h"
#include "engine/render/scene/light.h"
#include "engine/render/scene/projector.h"
#include "engine/render/scene/reflection_probe.h"
#include "tests/engine/render/pipeline/pipeline_test_support.h"

namespace engine::pipeline_test {
namespace {

using RenderFeaturesTest = PipelineTest;

TEST_F(RenderFeaturesTest, ProjectorDrawsOntoReceiversInsideItsVolumeOnly) {
    camera("Cam", {0, 5, -15});
    MeshRenderer* inside = box("Inside", {0, 0, 0}, material(opaque, kRed));
    box("Outside", {10, 0, 0}, material(opaque, kRed));
    // At z 1.5 this box lies within the projector's volume, so the layer mask alone keeps it out.
    // Outside, 10 units from the axis, is dropped by the volume.
    MeshRenderer* ignored = box("Ignored", {0, 0, 1.5f}, material(opaque, kRed));
    ignored->gameObject().setLayer(5);
    GameObject* go = GameObject::create("Blob");
    go->transform().setPosition({0, 10, 0});
    go->transform().setEulerAngles({90, 0, 0});  // looking down
    auto* projector = go->addComponent<Projector>();
    projector->orthographic = true;
    projector->orthographicSize = 3.0f;
    projector->nearClipPlane = 0.1f;
    projector->farClipPlane = 20.0f;
    projector->material = material(transparent, kBlue);
    // Bit 5 stands for layer 5, where the ignored box was put.
    projector->ignoreLayers = 1 << 5;
    frame();

    ASSERT_EQ(colourDraws(kBlue), 1u);
    const RecordedDraw& last = device->draws.back();
    EXPECT_TRUE(isColour(last, kBlue)) << "after the opaque receivers";
    // The projector draws the receiver's geometry again with its own material, so the model matrix
    // is the box's and not the projector's.
    EXPECT_EQ(last.mat4("u_Model"), inside->transform().localToWorld());
    EXPECT_EQ(last.mat4("_ProjectorMatrix"), projector->projectorMatrix());
    // The middle of the box's top face, straight below the projector. It is 9.5 units down an axis
    // that runs from 0.1 to 20, so it must land at x and y 0 with a depth beyond the near plane.
    const Vector4 clip = projector->projectorMatrix() * Vector4(0, 0.5f, 0, 1);
    EXPECT_NEAR(clip.x / clip.w, 0.0f, 1e-4f);
    EXPECT_NEAR(clip.y / clip.w, 0.0f, 1e-4f);
    EXPECT_GT(clip.z / clip.w, -1.0f);

    projector->setEnabled(false);
    device->reset();
    frame();
    EXPECT_EQ(colourDraws(kBlue), 0u);
}

TEST_F(RenderFeaturesTest, ReflectionProbeRendersSixFacesAndLendsItsCubeToDrawsInside) {
    camera("Cam", {0, 0, -10});
    GameObject* go = GameObject::create("Probe");
    auto* probe = go->addComponent<ReflectionProbe>();
    probe->resolution = 32;
    // A box of 8 units around the origin reaches 4 to each side: East at x 3 is inside, Far at z
    // 30 is not.
    probe->size = {8, 8, 8};
    probe->refreshMode = ReflectionProbeRefreshMode::ViaScripting;
    box("East", {3, 0, 0}, material(opaque, kRed));
    box("Far", {0, 0, 30}, material(opaque, kGreen));
    frame();
    EXPECT_FALSE(probe->texture()) << "via scripting: nothing until asked";

    device->reset();
    // Runs outside a frame, so the log holds the probe's own draws and nothing from the camera.
    probe->renderProbe();
    ASSERT_TRUE(probe->texture());
    const GpuHandle cube = probe->texture()->gpuHandle();
    EXPECT_TRUE(device->targetDescs[cube].cube);
    std::vector<int> facesWithEast;
    for (const auto& d : device->draws) {
        EXPECT_EQ(d.target, cube);
        EXPECT_TRUE(d.state.invertWinding) << "cube faces mirror the winding";
        EXPECT_FALSE(d.has("_ReflectionCube")) << "a probe never samples itself";
        if (isColour(d, kRed)) {
            facesWithEast.push_back(d.cubeFace);
        }
    }
    // Face 0 looks along +x, and seen from the origin East fits entirely within that face's 90
    // degree view.
    EXPECT_EQ(facesWithEast, std::vector<int>{0});
    // One clear per face, including faces in which nothing is drawn.
    EXPECT_EQ(device->clears.size(), 6u);

    device->reset();
    frame();
    for (const auto& d : device->draws) {
        // texture() gives 0 for a missing uniform, so the box outside the probe passes whether the
        // name is absent or bound to nothing.
        EXPECT_EQ(d.texture("_ReflectionCube"), isColour(d, kRed) ? cube : 0u);
    }

    // Every frame: six faces and the camera each frame.
    probe->refreshMode = ReflectionProbeRefreshMode::EveryFrame;
    frame();
    EXPECT_EQ(RenderStats::lastFrame().cameraRenders, 7);
}

// Effect shaders of our own, in an asset folder of the test's.
class ImageEffectsTest : public PipelineTest {
protected:
    ImageEffectsTest() {
        // mkdtemp replaces the six X characters in place, so the string has to be writable and
        // dir_ is taken from it afterwards.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "effects-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp";
        }
        dir_ = pattern;
        std::filesystem::create_directories(dir_ / "shaders");
        for (const char* name : {"Hidden/SunShafts", "Hidden/ColorGrading"}) {
            std::string file = name;
            // Shader files are looked up with the slash turned into an underscore:
            // Hidden/SunShafts is read from Hidden_SunShafts.shader.
            file.replace(file.find('/'), 1, "_");
            std::ofstream(dir_ / "shaders" / (file + ".shader"))
                << "@shader " << name << "\n@pass Main blend=opaque\n@vertex\nvoid main() {}\n"
                << "@fragment\nvoid main() {}\n";
        }
        Assets::setRoot(dir_);
        // Forgets shaders loaded under the earlier root, which would otherwise be found in place
        // of the files written above.
        Shader::clearLibrary();
    }
    ~ImageEffectsTest() override {
        Shader::clearLibrary();
        Assets::setRoot(SLOPESTER_ASSET_DIR);
        std::error_code ec;
        // The overload with an error code reports failure without throwing, as a destructor must
        // not let an exception out.
        std::filesystem::remove_all(dir_, ec);
    }
    std::string programOf(const RecordedDraw& d) { return device->programNames[d.program]; }

    std::filesystem::path dir_;
};

TEST_F(ImageEffectsTest, EffectsChainThroughIntermediateImagesIntoTheCamerasViewport) {
    Camera* cam = camera("Cam", {0, 0, -10});
    // The right half of the 640 by 360 screen, which is the viewport {320, 0, 320, 360} below.
    cam->rect = {0.5f, 0, 0.5f, 1};
    box("Box", {0, 0, 0}, material(opaque, kRed));
    auto* shafts = cam->gameObject().addComponent<SunShafts>();
    auto* grading = cam->gameObject().addComponent<ColorGrading>();
    GameObject* sunObject = GameObject::create("SunSpot");
    sunObject->transform().setPosition({0, 0, 100});
    shafts->sunTransform = &sunObject->transform();
    shafts->setEnabled(false);
    const IntRect viewport{320, 0, 320, 360};

    // Gamma 1 changes nothing: no pass, straight to the screen.
    frame();
    ASSERT_EQ(device->draws.size(), 1u);
    EXPECT_EQ(device->draws[0].target, 0u);
    EXPECT_EQ(device->draws[0].viewport, viewport);

    grading->gamma = 2.2f;
    shafts->setEnabled(true);
    device->reset();
    frame();
    // The scene goes into one image, the shafts read it and write a second, and the grading reads
    // that and writes to the screen.
    ASSERT_EQ(device->draws.size(), 3u);
    const RecordedDraw& scene = device->draws[0];
    const RecordedDraw& shaft = device->draws[1];
    const RecordedDraw& grade = device->draws[2];
    EXPECT_NE(scene.target, 0u);
    // The intermediate image is as large as the viewport, not the screen, so the scene is drawn
    // from its corner; the offset of 320 returns in the last pass.
    EXPECT_EQ(scene.viewport, (IntRect{0, 0, 320, 360}));
    EXPECT_NE(programOf(shaft).find("Hidden_SunShafts"), std::string::npos);
    EXPECT_EQ(shaft.texture("_MainTex"), scene.target);
    EXPECT_NE(shaft.target, scene.target);
    EXPECT_NE(shaft.target, 0u);
    const Vector4 sun = shaft.vec4("_SunPosition");
    // The sun object sits on the camera's axis, so it projects to the middle of the image. The z
    // of 1 marks it as in front of the camera.
    EXPECT_NEAR(sun.x, 0.5f, 1e-4f);
    EXPECT_NEAR(sun.y, 0.5f, 1e-4f);
    EXPECT_EQ(sun.z, 1.0f);
    EXPECT_EQ(shaft.vec4("_SunShaftParams").x, shafts->sunShaftIntensity);
    EXPECT_EQ(shaft.vec4("_MainTex_TexelSize"), Vector4(1.0f / 320, 1.0f / 360, 320, 360));
    EXPECT_NE(programOf(grade).find("Hidden_ColorGrading"), std::string::npos);
    EXPECT_EQ(grade.texture("_MainTex"), shaft.target);
    EXPECT_EQ(grade.target, 0u);
    EXPECT_EQ(grade.viewport, viewport);
    EXPECT_EQ(grade.floats("_Gamma"), std::vector<float>{2.2f});
    // A full-screen pass must neither be rejected by depth nor change it, and its vertices are
    // already in clip space, hence the identity matrix below.
    EXPECT_EQ(grade.state.depthTest, CompareFunction::Always);
    EXPECT_FALSE(grade.state.depthWrite);
    EXPECT_EQ(grade.mat4("u_ModelViewProjection"), Matrix4x4(1.0f));

    // The sun behind the camera: the shafts pass says so.
    sunObject->transform().setPosition({0, 0, -100});
    device->reset();
    frame();
    EXPECT_EQ(device->draws[1].vec4("_SunPosition").z, 0.0f);
}

TEST_F(ImageEffectsTest, AnEffectWithoutItsShaderIsSkippedWithOneWarning) {
    std::filesystem::remove(dir_ / "shaders" / "Hidden_ColorGrading.shader");
    // Without this a copy already loaded could still be found after its file is gone.
    Shader::clearLibrary();
    Camera* cam = camera("Cam");
    box("Box", {0, 0, 0}, material(opaque, kRed));
    // A gamma other than 1 is needed, since at 1 the effect adds no pass and its shader would not
    // be missed.
    cam->gameObject().addComponent<ColorGrading>()->gamma = 1.5f;
    frame();
    frame();
    // One draw for each of the two frames, straight to the screen: the skipped effect leaves no
    // intermediate image behind.
    ASSERT_EQ(device->draws.size(), 2u);
    EXPECT_EQ(device->draws[0].target, 0u);
    EXPECT_EQ(Log::count("shader Hidden/ColorGrading not found"), 1u);
}

TEST_F(RenderFeaturesTest, ScenesSetRenderComponentFieldsByName) {
    // setField() needs a context for finding objects by name. No case here refers to an object, so
    // finding nothing is enough.
    struct NoObjects : FieldContext {
        GameObject* findObject(std::string_view) const override { return nullptr; }
    } ctx;
    struct Case {
        const char* type;
        // Null means that the component just has to be creatable by its type name.
        const char* field;
        nlohmann::json value;
    };
    const Case cases[] = {
        {"Camera", "clearFlags", 1},
        {"Camera", "backgroundColor", {0.1, 0.2, 0.3, 1}},
        {"Camera", "cullingMask", 5},
        {"Camera", "rect", {0, 0, 0.5, 1}},
        {"Camera", "fieldOfView", 45},
        {"MeshFilter", "mesh", "mesh:box"},
        {"MeshRenderer", "materials", {{{"shader", "Standard"}}}},
        {"MeshRenderer", "shadowCastingMode", 3},
        {"Light", "shadows", 2},
        {"Light", "intensity", 0.8},
        {"Projector", "ignoreLayers", 16},
        {"ReflectionProbe", "refreshMode", 2},
        {"Skybox", "material", {{"shader", "Skybox/Procedural"}}},
        {"SunShafts", "sunShaftIntensity", 2},
        {"ColorGrading", "gamma", 1.2},
        {"Terrain", "heightmapPixelError", 8},
        {"LensFlareLayer", nullptr, nullptr},
    };
    GameObject* go = GameObject::create("Holder");
    for (const Case& c : cases) {
        Component* comp = nullptr;
        // Reuses a component the holder already has, so that the five Camera cases end up on one
        // camera and can be checked together afterwards.
        for (const auto& existing : go->components()) {
            if (std::string_view(existing->typeName()) == c.type) {
                comp = existing.get();
            }
        }
        comp = comp != nullptr ? comp : go->addComponent(c.type);
        ASSERT_NE(comp, nullptr) << c.type;
        if (c.field == nullptr) {
            continue;
        }
        ASSERT_TRUE(setField(*comp, c.field, c.value, ctx)) << c.type << "." << c.field;
        // A field that cannot be read back becomes JSON null and fails. The value itself is not
        // compared here; a few are checked below.
        EXPECT_EQ(getField(*comp, c.field).value_or(nullptr).is_null(), false);
    }
    auto* cam = go->getComponent<Camera>();
    // Enum fields are set from plain numbers: 1 became SolidColor here, and 3 becomes ShadowsOnly
    // below.
    EXPECT_EQ(cam->clearFlags, CameraClearFlags::SolidColor);
    EXPECT_EQ(cam->rect, (Rect{0, 0, 0.5f, 1}));
    auto* r = go->getComponent<MeshRenderer>();
    ASSERT_EQ(r->sharedMaterials.size(), 1u);
    EXPECT_EQ(r->sharedMaterial()->shader()->name(), "Standard");
    EXPECT_EQ(r->shadowCastingMode, ShadowCastingMode::ShadowsOnly);
    EXPECT_TRUE(go->getComponent<MeshFilter>()->mesh);
    EXPECT_EQ(SystemInfo::graphicsDeviceName(), "Recording");
    EXPECT_EQ(SystemInfo::graphicsDeviceType(), GraphicsDeviceType::Null);
}

}  // namespace
}  // namespace engine::pipeline_test
