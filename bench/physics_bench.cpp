// The cost of a frame of the engine's physics world (PhysicsWorld::physics at 60 frames a
// second: scene sync, the vehicle's per-step forces, two Bullet steps, transforms written back,
// triggers) against Bullet stepping the same world directly with the same forces, measured in
// the same run: one vehicle on a large hill terrain, and the real driving world (level 1 with
// the buggy, accelerate held, the driving camera's two ground rays each frame).
// Goal: the wrapper at most 1.2 times bare Bullet.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "driving_start.h"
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
#include "engine/physics/bullet_access.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/terrain_collider.h"
#include "engine/render/asset_fields.h"
#include "engine/render/render_types_registry.h"
#include "engine/render/terrain_generators.h"
#include "game/driving/game_play.h"
#include "headless_frame.h"
#include "vehicle/camera_ground.h"
#include "vehicle/smooth_follow.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_types.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kTerrainLayer = 9;
// Frames between putting the car back at its start, so every stretch drives the same ground.
constexpr int kLap = 900;

// The hills ("terrain.hills" as the driving scenes use it), 513² samples over 3 km, and the
// buggy driving a wide circle on them with the accelerator and right held.
class HillDrive {
public:
    HillDrive() {
        engine::Time::reset();
        engine::Physics::resetSettings();
        engine::Log::setStderrEnabled(false);
        engine::Assets::setRoot(SLOPESTER_ASSET_DIR);
        engine::registerRenderAssetKinds();
        engine::registerRenderTypes();
        vehicle::registerVehicleTypes();
        eng_ = std::make_unique<engine::Engine>();
        physics_ = std::make_unique<engine::PhysicsWorld>();

        engine::SceneDocument doc;
        doc.name = "PhysicsBench";
        doc.root = {{"objects", nlohmann::json::array({{{"prefab", "vehicles/Buggy"}}})}};
        engine::loadPrefabDocuments("vehicles/Buggy", doc.prefabs);
        engine::World::current().replaceActiveScene(engine::buildScene(doc));

        engine::HillsSettings hills;
        hills.resolution = 513;
        hills.size = {3000.0f, 150.0f, 3000.0f};
        hills.frequency = 5.0f;
        hills.seed = 11;
        hills.paint = false;
        hills.plateauRadius = 0.02f;
        hills.plateauHeight = 0.3f;
        engine::GameObject* ground = engine::GameObject::create("Terrain");
        ground->setLayer(kTerrainLayer);
        ground->addComponent<engine::TerrainCollider>()->terrainData = engine::makeHills(hills);
        ground->transform().setPosition({-1500.0f, 0.0f, -1500.0f});

        car_ = engine::World::current().find("/Buggy");
        body_ = car_->getComponent<engine::Rigidbody>();
        start_ = {0.0f, hills.size.y * hills.plateauHeight + 0.5f, 0.0f};
        backToStart();
        engine::Input::reset();
        engine::Input::queueKey(engine::KeyCode::UpArrow, true);
        engine::Input::queueKey(engine::KeyCode::RightArrow, true);
        engine::Input::beginFrame();
        for (int i = 0; i < 120; ++i) {
            physics_->physics(kFrame);
        }
    }
    ~HillDrive() {
        engine::Input::reset();
        physics_.reset();
        eng_.reset();
    }

    void backToStart() {
        body_->setPositionAndRotation(start_, engine::Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
        body_->setVelocity({0.0f, 0.0f, 0.0f});
        body_->setAngularVelocity({0.0f, 0.0f, 0.0f});
        frame_ = 0;
    }
    // Puts the car back when its lap is over; call outside the timed part.
    void lap() {
        if (++frame_ >= kLap) {
            backToStart();
        }
    }

    void wrapperFrame() { physics_->physics(kFrame); }
    float speed() const { return car_->getComponent<vehicle::VehicleController>()->speed(); }
    // Bullet stepping the world itself, with the vehicle's forces applied before each of its
    // sub-steps through Bullet's own pre-tick hook, so both kinds of frame drive the same car.
    void bareFrame() {
        btDiscreteDynamicsWorld* world = engine::bulletWorld(*physics_);
        world->setInternalTickCallback(&HillDrive::beforeBulletTick, physics_.get(), true);
        world->stepSimulation(static_cast<btScalar>(kFrame), 4, btScalar(1.0 / 120.0));
        world->setInternalTickCallback(nullptr, nullptr, true);
    }

private:
    static void beforeBulletTick(btDynamicsWorld* world, btScalar step) {
        static_cast<engine::PhysicsWorld*>(world->getWorldUserInfo())->beforeStep.raise(step);
    }

    std::unique_ptr<engine::Engine> eng_;
    std::unique_ptr<engine::PhysicsWorld> physics_;
    engine::GameObject* car_ = nullptr;
    engine::Rigidbody* body_ = nullptr;
    engine::Vector3 start_{0.0f};
    int frame_ = 0;
};

// Medians: the machine is shared, and a frame another process stalled says nothing.
double median(std::vector<double> v) {
    if (v.empty()) {
        return 0.0;
    }
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// Both kinds of frame take turns on the same drive, so they step the same states and drift in
// the machine's speed falls on both alike.
void BM_Interleaved(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    HillDrive d;
    d.backToStart();
    std::vector<double> wrapper;
    std::vector<double> bare;
    wrapper.reserve(static_cast<size_t>(state.max_iterations));
    bare.reserve(static_cast<size_t>(state.max_iterations));
    float fastest = 0.0f;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        d.bareFrame();
        const auto t1 = Clock::now();
        d.wrapperFrame();
        const auto t2 = Clock::now();
        bare.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        wrapper.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        fastest = std::max(fastest, d.speed());
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
        d.lap();
    }
    state.counters["wrapper_us"] = median(wrapper);
    state.counters["bare_us"] = median(bare);
    state.counters["ratio"] = median(wrapper) / median(bare);
    // The car did drive the hills, not stand on them.
    state.counters["top_kmh"] = fastest;
}
// A fixed count runs the set-up once; it is the same world every time.
BENCHMARK(BM_Interleaved)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(4000);

// Iterations between putting the buggy back where the measured drive began.
constexpr int kDrivingLap = 150;

// Where the driving camera wants to be this frame, as it computes it with no easing.
struct CameraRays {
    engine::Vector3 focus{0.0f};
    engine::Vector3 wanted{0.0f};
    float clearance = 0.6f;
    uint32_t groundLayers = vehicle::kGroundLayers;
};

CameraRays cameraRays(const vehicle::VehicleController& car, const vehicle::SmoothFollow* follow) {
    const engine::Transform& t = car.transform();
    const engine::Vector2 extent = vehicle::vehicleExtent(car.gameObject());
    CameraRays rays;
    rays.focus = vehicle::vehicleFocus(car.gameObject(), extent.y * 0.6f);
    const float distance = follow != nullptr ? follow->distance : 5.0f;
    const float height = follow != nullptr ? follow->height : 1.6f;
    if (follow != nullptr) {
        rays.clearance = follow->clearance;
        rays.groundLayers = static_cast<uint32_t>(follow->groundLayers);
    }
    engine::Vector3 ahead = t.forward();
    ahead.y = 0.0f;
    ahead = glm::length(ahead) > 1e-3f ? glm::normalize(ahead) : engine::Vector3(0, 0, 1);
    rays.wanted = t.position() + engine::Vector3(0.0f, extent.y + height, 0.0f) -
                  ahead * (extent.x + distance);
    return rays;
}

// The nearest hit on the camera's ground layers, read from the objects' user index as the
// engine stores the layer there: what a game on bare Bullet would cast as well.
struct GroundRay : btCollisionWorld::ClosestRayResultCallback {
    uint32_t layers;
    GroundRay(const btVector3& from, const btVector3& to, uint32_t mask)
        : ClosestRayResultCallback(from, to), layers(mask) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const int layer = o->getUserIndex2();
        return layer >= 0 && layer < 32 && (layers >> layer & 1u) != 0;
    }
};

// The camera's two rays (line of sight, then down to the ground) cast by Bullet itself.
engine::Vector3 bareCameraClear(btCollisionWorld& world, const CameraRays& r) {
    using engine::Vector3;
    auto toBt = [](const Vector3& v) { return btVector3(v.x, v.y, v.z); };
    Vector3 at = r.wanted;
    const Vector3 toCamera = r.wanted - r.focus;
    const float distance = glm::length(toCamera);
    if (distance > 1e-4f) {
        GroundRay sight(toBt(r.focus), toBt(r.wanted), r.groundLayers);
        world.rayTest(sight.m_rayFromWorld, sight.m_rayToWorld, sight);
        if (sight.hasHit()) {
            at = r.focus +
                 toCamera / distance * std::max(sight.m_closestHitFraction * distance - 0.3f, 0.0f);
        }
    }
    const Vector3 top(at.x, std::max(at.y, r.focus.y) + 1.0f, at.z);
    const Vector3 bottom(at.x, at.y - r.clearance, at.z);
    GroundRay down(toBt(top), toBt(bottom), r.groundLayers);
    world.rayTest(down.m_rayFromWorld, down.m_rayToWorld, down);
    if (down.hasHit()) {
        at.y = std::max(at.y, down.m_hitPointWorld.y() + r.clearance);
    }
    return at;
}

void beforeBulletTick(btDynamicsWorld* world, btScalar step) {
    static_cast<engine::PhysicsWorld*>(world->getWorldUserInfo())->beforeStep.raise(step);
}

// The driving scene's own physics world, loaded and warmed up as driving_bench does; both kinds
// of frame take turns on it. Only physics runs while measuring: the rest of the game's frame is
// the same either way.
void BM_DrivingWorld(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    bench::HeadlessFrame headless(state, false);
    headless.inScene(state, "GamePlay3a", {{"Level", 1}, {"Vehicle", 1}}, [&](engine::Engine& eng) {
        bench::passObjective(eng);
        bench::climb(eng, 60);
        engine::PhysicsWorld* physics = engine::PhysicsWorld::current();
        if (physics == nullptr) {
            state.SkipWithError("no physics world");
            return;
        }
        // How often whole game frames make the world look again at which colliders take part.
        constexpr int kGameFrames = 60;
        const engine::PhysicsWorld::SyncCounts before = physics->syncCounts();
        for (int i = 0; i < kGameFrames; ++i) {
            eng.frame(bench::kFrameSeconds);
        }
        const engine::PhysicsWorld::SyncCounts after = physics->syncCounts();
        vehicle::VehicleController* car = vehicle::VehicleController::current();
        engine::Rigidbody* body = car != nullptr ? car->getComponent<engine::Rigidbody>() : nullptr;
        if (body == nullptr) {
            state.SkipWithError("no driving vehicle in the level");
            return;
        }
        const vehicle::SmoothFollow* follow = nullptr;
        for (engine::Script* s : engine::World::current().liveScripts()) {
            if (auto* f = dynamic_cast<vehicle::SmoothFollow*>(s)) {
                follow = f;
            }
        }
        // Every collider of the scene, the hidden levels' included, and those taking part.
        const auto colliders = static_cast<double>(engine::Collider::all().size());
        int active = 0;
        for (const engine::Collider* c : engine::Collider::all()) {
            active += c->isActiveAndEnabled() ? 1 : 0;
        }
        btDiscreteDynamicsWorld* world = engine::bulletWorld(*physics);
        const engine::Rigidbody::Snapshot start = body->snapshot();
        double wrapped = 0.0;
        std::vector<double> bareTimes;
        std::vector<double> wrappedTimes;
        bareTimes.reserve(static_cast<size_t>(state.max_iterations));
        wrappedTimes.reserve(static_cast<size_t>(state.max_iterations));
        double bare = 0.0;
        int64_t pairs = 0;
        int64_t bareSteps = 0;
        int64_t wrappedSteps = 0;
        float fastest = 0.0f;
        for (auto _ : state) {
            const CameraRays rays = cameraRays(*car, follow);
            const auto t0 = Clock::now();
            world->setInternalTickCallback(&beforeBulletTick, physics, true);
            bareSteps += world->stepSimulation(static_cast<btScalar>(bench::kFrameSeconds), 4,
                                               btScalar(1.0 / 120.0));
            world->setInternalTickCallback(nullptr, nullptr, true);
            benchmark::DoNotOptimize(bareCameraClear(*world, rays));
            const auto t1 = Clock::now();
            physics->physics(bench::kFrameSeconds);
            wrappedSteps += physics->stepsLastFrame();
            benchmark::DoNotOptimize(vehicle::keepCameraClear(rays.focus, rays.wanted,
                                                              rays.clearance, rays.groundLayers));
            const auto t2 = Clock::now();
            bare += std::chrono::duration<double, std::micro>(t1 - t0).count();
            wrapped += std::chrono::duration<double, std::micro>(t2 - t1).count();
            bareTimes.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            wrappedTimes.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
            ++pairs;
            fastest = std::max(fastest, car->speed());
            state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
            if (pairs % kDrivingLap == 0) {
                body->restore(start);
            }
        }
        state.counters["drivingWorldWrapped_us"] = median(wrappedTimes);
        state.counters["drivingWorldBare_us"] = median(bareTimes);
        state.counters["ratio"] = median(wrappedTimes) / median(bareTimes);
        state.counters["ratio_of_means"] = wrapped / bare;
        // Both kinds of frame take the same fixed steps.
        state.counters["steps_per_frame"] =
            static_cast<double>(wrappedSteps) / static_cast<double>(pairs);
        state.counters["bare_steps_per_frame"] =
            static_cast<double>(bareSteps) / static_cast<double>(pairs);
        state.counters["colliders"] = colliders;
        state.counters["membership_passes_per_game_frame"] =
            static_cast<double>(after.membershipPasses - before.membershipPasses) / kGameFrames;
        state.counters["collider_updates_per_game_frame"] =
            static_cast<double>(after.colliderUpdates - before.colliderUpdates) / kGameFrames;
        state.counters["active_colliders"] = active;
        state.counters["top_kmh"] = fastest;
    });
}
BENCHMARK(BM_DrivingWorld)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);

// The console table, plus the wrapper-to-bare ratio against the goal.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                for (const auto& [name, counter] : r.counters) {
                    figures_[r.benchmark_name()][name] = counter.value;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void summary() const {
        std::printf("\nper 1/60 s frame (goal: wrapper at most 1.20 times bare Bullet)\n");
        for (const auto& [bench, f] : figures_) {
            const char* wrapped =
                f.count("wrapper_us") != 0 ? "wrapper_us" : "drivingWorldWrapped_us";
            const char* bare = f.count("bare_us") != 0 ? "bare_us" : "drivingWorldBare_us";
            if (f.count(wrapped) != 0 && f.count(bare) != 0 && f.count("ratio") != 0) {
                std::printf("  %-26s wrapper %8.2f us, bare Bullet %8.2f us, ratio %.3f\n",
                            bench.c_str(), f.at(wrapped), f.at(bare), f.at("ratio"));
            }
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> figures_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.summary();
    benchmark::Shutdown();
    return 0;
}
