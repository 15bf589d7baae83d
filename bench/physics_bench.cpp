// One vehicle driving over a large hill terrain: the cost of a frame of the engine's physics
// world (PhysicsWorld::physics at 60 frames a second: scene sync, the vehicle's per-step
// forces, two Bullet steps, transforms written back, triggers) against Bullet stepping the same
// world directly with the same forces, measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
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
#include "engine/physics/bullet_access.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/terrain_collider.h"
#include "engine/render/asset_fields.h"
#include "engine/render/render_types_registry.h"
#include "engine/render/terrain_generators.h"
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

// Made in main, before the benchmarks run, and gone before the process's statics are.
HillDrive* gDrive = nullptr;

HillDrive& drive() {
    return *gDrive;
}

// Both kinds of frame take turns on the same drive, so they step the same states and drift in
// the machine's speed falls on both alike.
void BM_Interleaved(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    HillDrive& d = drive();
    d.backToStart();
    double wrapper = 0.0;
    double bare = 0.0;
    int64_t pairs = 0;
    float fastest = 0.0f;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        d.bareFrame();
        const auto t1 = Clock::now();
        d.wrapperFrame();
        const auto t2 = Clock::now();
        bare += std::chrono::duration<double, std::micro>(t1 - t0).count();
        wrapper += std::chrono::duration<double, std::micro>(t2 - t1).count();
        ++pairs;
        fastest = std::max(fastest, d.speed());
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
        d.lap();
    }
    state.counters["wrapper_us"] = wrapper / static_cast<double>(pairs);
    state.counters["bare_us"] = bare / static_cast<double>(pairs);
    state.counters["ratio"] = wrapper / bare;
    // The car did drive the hills, not stand on them.
    state.counters["top_kmh"] = fastest;
}
BENCHMARK(BM_Interleaved)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The console table, plus the wrapper-to-bare ratio against the goal.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                for (const char* name : {"wrapper_us", "bare_us", "ratio"}) {
                    if (auto it = r.counters.find(name); it != r.counters.end()) {
                        figures_[name] = it->second.value;
                    }
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void summary() const {
        if (figures_.size() == 3) {
            std::printf(
                "\nper 1/60 s frame: wrapper %.2f us, bare Bullet %.2f us, ratio %.3f "
                "(goal: at most 1.20)\n",
                figures_.at("wrapper_us"), figures_.at("bare_us"), figures_.at("ratio"));
        }
    }

private:
    std::map<std::string, double> figures_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    auto hills = std::make_unique<HillDrive>();
    gDrive = hills.get();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.summary();
    gDrive = nullptr;
    hills.reset();
    benchmark::Shutdown();
    return 0;
}
