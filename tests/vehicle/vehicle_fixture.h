#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_builder.h"
#include "engine/core/scene_document.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/assets/asset_fields.h"
#include "engine/render/scene/render_types_registry.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/ui_types.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_types.h"

namespace vehicle_test {

using engine::Vector3;
using nlohmann::json;

inline constexpr double kFrame = 1.0 / 60.0;
inline constexpr int kTerrainLayer = 9;

// The prefab names a scene description uses, at any depth.
inline void collectPrefabs(const json& node, std::set<std::string>& out) {
    if (!node.is_object()) {
        return;
    }
    if (auto p = node.find("prefab"); p != node.end()) {
        out.insert(p->get<std::string>());
    }
    if (auto c = node.find("children"); c != node.end()) {
        for (const auto& child : *c) {
            collectPrefabs(child, out);
        }
    }
}

// Makes `objects` (scene objects, prefab instances among them) the active scene of the current
// engine, through the engine's own scene builder and the real prefab files.
inline void loadObjects(const json& objects) {
    engine::SceneDocument doc;
    doc.name = "VehicleTest";
    doc.file = "vehicle_test.json";
    doc.root = {{"objects", objects}};
    std::set<std::string> prefabs;
    for (const auto& node : objects) {
        collectPrefabs(node, prefabs);
    }
    for (const auto& name : prefabs) {
        engine::loadPrefabDocuments(name, doc.prefabs);
    }
    engine::World::current().replaceActiveScene(engine::buildScene(doc));
}

// A flat field of the Terrain layer, its top at y = 0.
inline json flatGround() {
    return {{"name", "Ground"},
            {"layer", kTerrainLayer},
            {"transform", {{"position", {0, -0.5, 0}}}},
            {"components",
             json::array({{{"type", "BoxCollider"}, {"fields", {{"size", {600, 1, 3000}}}}}})}};
}

// A straight road climbing `grade` (rise over run) along +z, its foot at the origin.
inline json ramp(float grade, float length) {
    const float angle = std::atan(grade);
    const float half = length * 0.5f;
    // The box's centre sits half its thickness below the middle of its top face.
    const Vector3 mid(0.0f, std::sin(angle) * half, std::cos(angle) * half);
    const Vector3 normal(0.0f, std::cos(angle), -std::sin(angle));
    const Vector3 centre = mid - normal * 0.5f;
    return {{"name", "Ramp"},
            {"layer", kTerrainLayer},
            {"transform",
             {{"position", {centre.x, centre.y, centre.z}},
              {"rotation", {-angle * engine::kRadToDeg, 0, 0}}}},
            {"components",
             json::array({{{"type", "BoxCollider"}, {"fields", {{"size", {40, 1, length}}}}}})}};
}

// A point `along` metres up the road `ramp` builds, `above` over its surface.
inline Vector3 onRamp(float grade, float along, float above) {
    const float angle = std::atan(grade);
    return {0.0f, std::sin(angle) * along + above, std::cos(angle) * along};
}

// An instance of a driving prefab (vehicles/NAME) named "Car", standing at `position`, turned
// `pitch` degrees about x (negative noses up) and then `yaw` about y.
inline json vehicleAt(const std::string& prefab, const Vector3& position, float pitch = 0.0f,
                      float yaw = 0.0f) {
    return {{"prefab", "vehicles/" + prefab},
            {"name", "Car"},
            {"transform",
             {{"position", {position.x, position.y, position.z}}, {"rotation", {pitch, yaw, 0}}}}};
}

// The same, listening to the controls object at `controlsPath`.
inline json vehicleWithControls(const std::string& prefab, const Vector3& position,
                                const std::string& controlsPath, float pitch = 0.0f) {
    json v = vehicleAt(prefab, position, pitch);
    v["overrides"] = {{"", {{"VehicleController", {{"controls", controlsPath}}}}}};
    return v;
}

// A plain object that stands for the on-screen controls; hidden unless `shown`.
inline json pedals(bool shown) {
    return {{"name", "Pedals"}, {"active", shown}};
}

// The real engine with input and physics, the game's asset folder and the vehicle types.
class VehicleTest : public ::testing::Test {
protected:
    VehicleTest() {
        engine::Log::setStderrEnabled(false);
        engine::Log::clearCapture();
        engine::Assets::setRoot(SLOPESTER_ASSET_DIR);
        engine::registerRenderAssetKinds();
        engine::registerRenderTypes();
        engine::registerUiTypes();
        vehicle::registerVehicleTypes();
        eng.addSystem(&input);
        eng.addSystem(&physics);
    }
    ~VehicleTest() override { engine::Log::setStderrEnabled(true); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            eng.frame(kFrame);
        }
    }
    void seconds(float s) { frames(static_cast<int>(std::lround(s / kFrame))); }

    static void press(engine::KeyCode key) { engine::Input::queueKey(key, true); }
    static void release(engine::KeyCode key) { engine::Input::queueKey(key, false); }

    static engine::GameObject* object(const std::string& path) {
        return engine::World::current().findIncludingInactive(path);
    }
    static vehicle::VehicleController* car() {
        engine::GameObject* go = object("/Car");
        return go != nullptr ? go->getComponent<vehicle::VehicleController>() : nullptr;
    }
    static engine::Rigidbody* body() { return object("/Car")->getComponent<engine::Rigidbody>(); }
    // Position and velocity in the vehicle's own frame of the start: +z ahead.
    static Vector3 position() { return body()->position(); }
    static Vector3 velocity() { return body()->velocity(); }
    static Vector3 heading() { return object("/Car")->transform().forward(); }
    // A world point in the vehicle's unscaled space (x right, y up, z ahead).
    static Vector3 inCarSpace(const Vector3& world) {
        const engine::Transform& t = object("/Car")->transform();
        return glm::conjugate(t.rotation()) * (world - t.position());
    }

    // Holds the accelerator until the vehicle reaches `kmh` (or `limit` seconds pass).
    void driveUpTo(float kmh, float limit = 20.0f) {
        press(engine::KeyCode::UpArrow);
        for (int i = 0; i < static_cast<int>(limit / kFrame) && car()->speed() < kmh; ++i) {
            frames(1);
        }
        release(engine::KeyCode::UpArrow);
    }
    // Seconds until the vehicle's forward speed first reaches `kmh`, holding the accelerator.
    float timeTo(float kmh, float limit) {
        press(engine::KeyCode::UpArrow);
        int n = 0;
        for (; n < static_cast<int>(limit / kFrame) && car()->speed() < kmh; ++n) {
            frames(1);
        }
        release(engine::KeyCode::UpArrow);
        return static_cast<float>(n * kFrame);
    }

    engine::Engine eng;
    engine::InputSystem input;
    engine::PhysicsWorld physics;
};

}  // namespace vehicle_test
