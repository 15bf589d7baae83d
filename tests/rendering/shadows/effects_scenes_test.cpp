// The shipped scenes wire the effects: the lake mirrors and the props receive the depth map in
// the driving scene, the garage floor reflects and shadows the shown vehicle, and the showcase
// runs every effect. Drawn by the null device, so per-draw hooks run without GPU work.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/layer_mask.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/texture.h"
#include "engine/render/scene/camera.h"
#include "engine/render/scene/renderer.h"
#include "game/driving/game_play.h"
#include "rendering/reflection/mirror_reflection.h"
#include "rendering/reflection/mirror_viewpoint.h"
#include "rendering/reflection/planar_realtime_reflection.h"
#include "rendering/shadows/create_depth_map.h"
#include "rendering/shadows/mobile_shadow.h"
#include "rendering/shadows/shadow_map.h"
#include "rendering/shadows/shadow_projector.h"
#include "tests/rendering/shadows/null_device_scene_fixture.h"

namespace rendering {
namespace {

class EffectsScenes : public NullDeviceScene {
protected:
    void SetUp() override {
        NullDeviceScene::SetUp();
        engine::LayerMask::load();
    }
    static engine::GameObject* object(const std::string& path) {
        engine::GameObject* go = engine::World::current().findIncludingInactive(path);
        EXPECT_NE(go, nullptr) << path;
        return go;
    }
    template <class T>
    static T* on(const std::string& path) {
        engine::GameObject* go = object(path);
        T* c = go != nullptr ? go->getComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << path;
        return c;
    }
};

TEST_F(EffectsScenes, DrivingSceneMirrorsTheLakeAndShadowsTheProps) {
    engine::Settings::setInt("Level", 1);
    engine::Settings::setInt("Vehicle", 1);
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("GamePlay3a"));
    frames(1);
    ASSERT_NE(game::GamePlay::instance, nullptr);
    game::GamePlay::instance->okObjective();
    frames(3);

    auto* lake = on<MirrorReflection>("/HillWorld/Lake");
    ASSERT_NE(lake, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(lake->m_ReflectLayers),
              engine::LayerMask::getMask({"Terrain", "Vehicle", "Trees"}));
    EXPECT_TRUE(
        lake->getComponent<engine::Renderer>()->sharedMaterial()->hasProperty("_ReflectionTex"));
    // Out of sight from level 1, so the mirror has cost nothing yet.
    EXPECT_FALSE(lake->m_ReflectionTexture);
    EXPECT_TRUE(lake->m_ReflectionCameras.empty());

    engine::GameObject* lightObject = engine::GameObject::findWithTag("LightCamera");
    ASSERT_NE(lightObject, nullptr);
    auto* depth = lightObject->getComponent<CreateDepthMap>();
    ASSERT_NE(depth, nullptr);
    auto* drive = on<engine::Camera>("/VehicleCam/FollowRig/DriveCamera");
    EXPECT_EQ(depth->_mainCamera.get(), drive);
    engine::Camera* light = lightObject->getComponent<engine::Camera>();
    ASSERT_TRUE(light->targetTexture);
    // Half the 3D view, whatever render scale the settings give it.
    EXPECT_EQ(light->targetTexture->width(),
              CreateDepthMap::depthTargetSide(engine::Screen::width()));
    EXPECT_TRUE(light->orthographic);
    // Fitted to the first 60 m of the view, not the camera's whole 1500 m.
    EXPECT_GT(light->orthographicSize, 1.0f);
    EXPECT_LT(light->orthographicSize, 100.0f);

    for (const char* prop :
         {"/HillWorld/Levels/Level1/Props/EndBarrier", "/HillWorld/Levels/Level1/Props/Rock1",
          "/HillWorld/Levels/Level1/Goal/Arch/PostLeft"}) {
        SCOPED_TRACE(prop);
        auto* receiver = on<ShadowMap>(prop);
        ASSERT_NE(receiver, nullptr);
        EXPECT_EQ(receiver->_lightCamera.get(), light);
        ASSERT_TRUE(receiver->_mat);
        EXPECT_EQ(receiver->_mat->shader()->name(), "Shadows/DepthMapReceiver");
        EXPECT_EQ(receiver->_mat->getTexture("_DepthMap"), light->targetTexture);
    }
    // The road is not a prop: it keeps its own material.
    EXPECT_EQ(object("/HillWorld/Levels/Level1/Road")->getComponent<ShadowMap>(), nullptr);

    // The lake viewpoint brings the mirror into sight; hidden again, it covers nothing.
    auto* viewpoint = on<MirrorViewpoint>("/LakeViewpoint");
    ASSERT_NE(viewpoint, nullptr);
    viewpoint->Show(true);
    frames(1);
    EXPECT_TRUE(lake->m_ReflectionTexture);
    EXPECT_EQ(lake->m_ReflectionCameras.size(), 1u);
    viewpoint->Show(false);
    EXPECT_FALSE(object("/LakeViewpoint/View")->activeSelf());
}

TEST_F(EffectsScenes, ShowcaseRunsEveryEffect) {
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("EffectsDemo"));
    frames(3);
    auto* mirror = on<MirrorReflection>("/MirrorStage/Lake");
    ASSERT_NE(mirror, nullptr);
    EXPECT_TRUE(mirror->m_ReflectionTexture);
    EXPECT_EQ(mirror->m_ReflectionCameras.size(), 1u) << "only the camera that sees it";
    auto* floor = on<PlanarRealtimeReflection>("/FloorStage/Floor");
    ASSERT_NE(floor, nullptr);
    EXPECT_TRUE(floor->m_ReflectionTexture);
    auto* mobile = on<MobileShadow>("/ShadowStage/Shadow View");
    ASSERT_NE(mobile, nullptr);
    EXPECT_TRUE(mobile->camera);
    EXPECT_EQ(mobile->casters.size(), 3u);
    auto* projector = on<ShadowProjector>("/Shadow Projector");
    ASSERT_NE(projector, nullptr);
    EXPECT_TRUE(projector->_lightCamera);
    EXPECT_EQ(projector->_shadowCasterList.size(), 2u);
    // The projector throws its shadows along the sun's light, so they fall away from it.
    const engine::Vector3 sun = object("/Sun")->transform().forward();
    const engine::Vector3 cast = projector->transform().forward();
    EXPECT_GT(glm::dot(sun, cast), 0.999f) << "projector turned off the sun's line";
    auto* receiver = on<ShadowMap>("/DepthStage/Platform");
    ASSERT_NE(receiver, nullptr);
    EXPECT_TRUE(receiver->_lightCamera);
    EXPECT_EQ(engine::GameObject::findGameObjectsWithTag("DecalObj").size(), 3u);
}

TEST_F(EffectsScenes, GarageFloorReflectsAndShadowsTheShownVehicle) {
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("MainMenu"));
    frames(1);
    object("/Garage3D")->setActive(true);
    frames(3);
    auto* floor = on<PlanarRealtimeReflection>("/Garage3D/Floor");
    ASSERT_NE(floor, nullptr);
    auto* shadow = on<MobileShadow>("/Garage3D/GarageShadow/ShadowView");
    ASSERT_NE(shadow, nullptr);
    // The turntable's disc and ring are not casters; every vehicle model's parts are.
    for (const auto& c : shadow->casters) {
        EXPECT_EQ(c->gameObject().layer(), 0) << c->gameObject().name();
    }
    EXPECT_FALSE(shadow->casters.empty());
}

}  // namespace
}  // namespace rendering
