#include "road_driver.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/game_main.h"
#include "app/object_names.h"
#include "engine/core/application.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/layer_mask.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/render/device/render_device.h"
#include "engine/render/pipeline/render_pipeline.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui_frame.h"
#include "game/driving/fail_watch.h"
#include "game/driving/game_play.h"
#include "game/world/hill_world.h"
#include "tests/game/headless_game_setup.h"
#include "vehicle/vehicle_controller.h"

#ifndef SLOPESTER_ASSET_DIR
#define SLOPESTER_ASSET_DIR "assets"
#endif

namespace laps {
namespace {

using engine::Vector3;

constexpr float kPi = 3.14159265f;
constexpr float kKmhPerMs = 3.6f;
constexpr float kStationSpacing = 2.0f;
// Sideways grip the driver trusts in a bend, and the braking it plans with, in m/s²: well
// inside what every vehicle holds on a dry road, so it never has to save a slide.
constexpr float kCornerAccel = 4.5f;
constexpr float kBrakeAccel = 3.5f;
constexpr float kTopKmh = 180.0f;
// Crawl while turning towards a road that lies well off the nose (the start on the hub).
constexpr float kTurningKmh = 18.0f;
constexpr float kWheelbase = 2.6f;
// Pedal bands: press on below the limit, brake only well above it and never near a standstill,
// where the brake pedal would select reverse.
constexpr float kAccelerateBelow = 1.0f;
constexpr float kBrakeAbove = 4.0f;
constexpr float kNoBrakeBelowKmh = 8.0f;
constexpr float kSteerBandDegrees = 0.5f;
// Headway: less than this much road in that many seconds means stuck, and the driver backs up.
constexpr float kHeadwayMetres = 2.0f;
constexpr double kHeadwaySeconds = 3.0;
constexpr double kReverseSeconds = 2.0;
// The road runs on this far past the goal, so the aim stays ahead of the car at the finish.
constexpr float kRunOutMetres = 30.0f;
constexpr float kOnRoadMetres = 3.0f;

Vector3 flat(const Vector3& v) {
    const Vector3 f(v.x, 0.0f, v.z);
    const float len = glm::length(f);
    return len > 1e-6f ? f / len : Vector3(0.0f, 0.0f, 1.0f);
}

// Signed turn from one horizontal direction to the next, radians, positive to the right.
float turnBetween(const Vector3& a, const Vector3& b) {
    const Vector3 fa = flat(a);
    const Vector3 fb = flat(b);
    const float cross = fa.z * fb.x - fa.x * fb.z;
    const float dot = fa.x * fb.x + fa.z * fb.z;
    return std::atan2(cross, dot);
}

}  // namespace

const char* outcomeName(DriveOutcome outcome) {
    switch (outcome) {
        case DriveOutcome::Finished:
            return "finished";
        case DriveOutcome::Failed:
            return "failed";
        case DriveOutcome::TimedOut:
            return "timed out";
        case DriveOutcome::NoLevel:
            break;
    }
    return "no level";
}

RoadFollower::RoadFollower(std::vector<game::RoadStation> stations)
    : stations_(std::move(stations)) {
    curvature_.assign(stations_.size(), 0.0f);
    for (size_t i = 1; i + 1 < stations_.size(); ++i) {
        const float span = stations_[i + 1].distance - stations_[i - 1].distance;
        if (span > 1e-3f) {
            curvature_[i] =
                std::abs(turnBetween(stations_[i - 1].forward, stations_[i + 1].forward)) / span;
        }
    }
}

float RoadFollower::progress() const {
    return stations_.empty() ? 0.0f : stations_[nearest_].distance;
}

float RoadFollower::length() const {
    return stations_.empty() ? 0.0f : stations_.back().distance;
}

void RoadFollower::track(const Vector3& position) {
    if (stations_.empty()) {
        return;
    }
    // Only a window around the last match: a road that doubles back must not pull the match
    // onto a later stretch that happens to pass close by.
    const size_t from = nearest_ > 5 ? nearest_ - 5 : 0;
    const size_t to = std::min(stations_.size(), nearest_ + 40);
    float best = INFINITY;
    for (size_t i = from; i < to; ++i) {
        const Vector3 d = stations_[i].position - position;
        const float dist = d.x * d.x + d.z * d.z;
        if (dist < best) {
            best = dist;
            nearest_ = i;
        }
    }
    offset_ = std::sqrt(best);
}

Vector3 RoadFollower::pointAt(float along) const {
    if (along >= stations_.back().distance) {
        const game::RoadStation& last = stations_.back();
        return last.position + last.forward * (along - last.distance);
    }
    auto it = std::lower_bound(stations_.begin(), stations_.end(), along,
                               [](const game::RoadStation& s, float d) { return s.distance < d; });
    if (it == stations_.begin()) {
        return it->position;
    }
    const game::RoadStation& b = *it;
    const game::RoadStation& a = *(it - 1);
    const float span = b.distance - a.distance;
    const float t = span > 1e-6f ? (along - a.distance) / span : 0.0f;
    return a.position + (b.position - a.position) * t;
}

float RoadFollower::speedLimitKmh(float along, float speedKmh) const {
    const float v = speedKmh / kKmhPerMs;
    const float reach = v * v / (2.0f * kBrakeAccel) + 30.0f;
    float limit = kTopKmh / kKmhPerMs;
    for (size_t i = 0; i < stations_.size(); ++i) {
        const float ahead = stations_[i].distance - along;
        if (ahead < -kStationSpacing) {
            continue;
        }
        if (ahead > reach) {
            break;
        }
        if (curvature_[i] <= 1e-5f) {
            continue;
        }
        const float bend = std::sqrt(kCornerAccel / curvature_[i]);
        const float d = std::max(ahead, 0.0f);
        limit = std::min(limit, std::sqrt(bend * bend + 2.0f * kBrakeAccel * d));
    }
    return limit * kKmhPerMs;
}

DriverKeys RoadFollower::step(const DriverView& view, double dt) {
    DriverKeys keys;
    if (stations_.empty()) {
        return keys;
    }
    track(view.position);
    if (!started_) {
        started_ = true;
        progressAtCheck_ = progress();
        positionAtCheck_ = view.position;
    }
    const Vector3 forward = flat(view.forward);
    const Vector3 right = flat(view.right);
    const float v = std::max(view.speedKmh, 0.0f) / kKmhPerMs;
    const float lookahead = std::clamp(0.9f * v + 5.0f, 7.0f, 25.0f);
    const Vector3 aim = pointAt(progress() + lookahead) - view.position;
    const float alpha = std::atan2(glm::dot(aim, right), glm::dot(aim, forward));

    if (reverseLeft_ > 0.0) {
        reverseLeft_ -= dt;
        keys.brake = true;
        keys.right = reverseSteerRight_;
        keys.left = !reverseSteerRight_;
        if (reverseLeft_ <= 0.0) {
            sinceCheck_ = 0.0;
            progressAtCheck_ = progress();
            positionAtCheck_ = view.position;
        }
        return keys;
    }
    sinceCheck_ += dt;
    if (sinceCheck_ >= kHeadwaySeconds) {
        // Turning about on the hub makes no progress along the road but moves the car.
        const bool stuck = progress() - progressAtCheck_ < kHeadwayMetres &&
                           glm::length(view.position - positionAtCheck_) < kHeadwayMetres;
        sinceCheck_ = 0.0;
        progressAtCheck_ = progress();
        positionAtCheck_ = view.position;
        if (stuck && progress() < length() - kRunOutMetres) {
            // Backing up with the wheels turned away from the road swings the nose towards it.
            reverseLeft_ = kReverseSeconds;
            reverseSteerRight_ = alpha < 0.0f;
            ++recoveries_;
            keys.brake = true;
            return keys;
        }
    }

    float steer = 0.0f;
    float target = speedLimitKmh(progress(), view.speedKmh);
    if (std::abs(alpha) > kPi / 2.0f) {
        steer = alpha > 0.0f ? 90.0f : -90.0f;
        target = std::min(target, kTurningKmh);
    } else {
        steer = std::atan(2.0f * kWheelbase * std::sin(alpha) / lookahead) * engine::kRadToDeg;
        if (std::abs(alpha) > kPi / 4.0f) {
            target = std::min(target, kTurningKmh);
        }
    }
    if (view.speedKmh < target - kAccelerateBelow) {
        keys.accelerate = true;
    } else if (view.speedKmh > target + kBrakeAbove && view.speedKmh > kNoBrakeBelowKmh) {
        keys.brake = true;
    }
    const float error = steer - view.steerDegrees;
    keys.right = error > kSteerBandDegrees;
    keys.left = error < -kSteerBandDegrees;
    return keys;
}

std::vector<game::RoadStation> levelRoad(int level) {
    const game::HillWorldLayout layout = game::loadHillWorldLayout("levels/hill_roads");
    const game::HillRoad* road = layout.road(level);
    if (road == nullptr || road->points.size() < 2) {
        return {};
    }
    std::vector<game::RoadStation> stations =
        game::sampleRoadCentreline(road->points, kStationSpacing);
    // End the road at the goal and run straight on from there.
    size_t goal = 0;
    float best = INFINITY;
    for (size_t i = 0; i < stations.size(); ++i) {
        const float d = glm::length(stations[i].position - road->goal.position);
        if (d < best) {
            best = d;
            goal = i;
        }
    }
    stations.resize(goal + 1);
    const game::RoadStation end = stations.back();
    for (float extra = kStationSpacing; extra <= kRunOutMetres; extra += kStationSpacing) {
        game::RoadStation s = end;
        s.position = end.position + end.forward * extra;
        s.distance = end.distance + extra;
        stations.push_back(s);
    }
    return stations;
}

namespace {

// The engine with the game's types, input, physics and the null renderer, a store in memory
// holding the level and vehicle as level selection leaves them.
class HeadlessGame {
public:
    HeadlessGame(int level, int vehicle) {
        eng_ = std::make_unique<engine::Engine>();
        testing_support::prepareHeadlessGame(SLOPESTER_ASSET_DIR);
        device_ = engine::makeNullDevice();
        engine::RenderDevice::setCurrent(device_.get());
        store_ = engine::SettingsStore::inMemory();
        engine::Settings::use(store_.get());
        engine::Settings::setInt("Level", level);
        engine::Settings::setInt("Vehicle", vehicle);
        engine::Settings::setInt("UnlockedLevel", level);
        eng_->addSystem(&input_);
        eng_->addSystem(&physics_);
        eng_->addSystem(&render_);
    }
    ~HeadlessGame() {
        eng_->removeSystem(&render_);
        eng_->removeSystem(&physics_);
        eng_->removeSystem(&input_);
        eng_.reset();
    }
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    bool load() {
        return engine::SceneManager::loadBuildList() &&
               engine::SceneManager::loadSceneNow("GamePlay3a");
    }
    void frame(double dt) { eng_->frame(dt); }

private:
    std::unique_ptr<engine::RenderDevice> device_;
    std::unique_ptr<engine::SettingsStore> store_;
    std::unique_ptr<engine::Engine> eng_;
    engine::InputSystem input_;
    engine::PhysicsWorld physics_;
    engine::RenderSystem render_;
};

// The keys the driver holds, sent to the input only when they change, as a player's fingers.
class HeldKeys {
public:
    void set(const DriverKeys& keys) {
        send(engine::KeyCode::UpArrow, held_.accelerate, keys.accelerate);
        send(engine::KeyCode::DownArrow, held_.brake, keys.brake);
        send(engine::KeyCode::LeftArrow, held_.left, keys.left);
        send(engine::KeyCode::RightArrow, held_.right, keys.right);
    }
    void releaseAll() { set(DriverKeys{}); }

private:
    static void send(engine::KeyCode key, bool& held, bool want) {
        if (held != want) {
            engine::Input::queueKey(key, want);
            held = want;
        }
    }
    DriverKeys held_;
};

bool shown(const engine::Ref<engine::GameObject>& go) {
    return go && go->activeInHierarchy();
}

// A tap at the centre of the objective's OK, as a player gives it: press in one frame,
// release in the next.
std::string tapObjectiveOk(HeadlessGame& game, double dt) {
    const app::NamedObject ok = app::findNamedObject("op:GamePlay.okObjective");
    if (ok.object == nullptr) {
        return ok.error;
    }
    const std::optional<engine::Vector2> centre = engine::uiScreenCenter(*ok.object);
    if (!centre) {
        return "the objective's OK has no place on the screen";
    }
    engine::Input::queueMouseButton(0, true, *centre);
    game.frame(dt);
    engine::Input::queueMouseButton(0, false, *centre);
    game.frame(dt);
    return {};
}

}  // namespace

DriveResult driveLevel(int level, int vehicle, const DriveOptions& options) {
    DriveResult result;
    HeadlessGame game(level, vehicle);
    RoadFollower driver(levelRoad(level));
    result.roadLength = driver.length();
    if (driver.length() <= 0.0f) {
        result.detail = "no road for level " + std::to_string(level);
        return result;
    }
    if (!game.load()) {
        result.detail = "the GamePlay3a scene did not load";
        return result;
    }
    const double dt = options.frameSeconds;
    game.frame(dt);
    game.frame(dt);
    game::GamePlay* play = game::GamePlay::instance.get();
    if (play == nullptr || play->shownCar() == nullptr) {
        result.detail = "no driving level controller or no vehicle " + std::to_string(vehicle);
        return result;
    }
    result.vehicle = play->shownCar()->name();
    if (std::string error = tapObjectiveOk(game, dt); !error.empty()) {
        result.detail = "could not press the objective's OK: " + error;
        return result;
    }
    if (!shown(play->controls)) {
        result.detail = "the objective's OK did not show the driving controls";
        return result;
    }

    const double start = engine::Time::timeAsDouble();
    HeldKeys keys;
    bool onRoad = false;
    result.outcome = DriveOutcome::TimedOut;
    while (engine::Time::timeAsDouble() - start < options.timeLimitSeconds) {
        const vehicle::VehicleController* car = vehicle::VehicleController::current();
        if (car == nullptr) {
            result.outcome = DriveOutcome::NoLevel;
            result.detail = "no vehicle is being driven";
            break;
        }
        const engine::Transform& t = car->transform();
        DriverView view;
        view.position = t.position();
        view.forward = t.forward();
        view.right = t.right();
        view.speedKmh = car->speed();
        view.steerDegrees = car->steerAngle();
        keys.set(driver.step(view, dt));
        // Levels from the hub start off the road; straying counts once the car is on it.
        onRoad = onRoad || driver.offset() < kOnRoadMetres;
        if (onRoad) {
            result.worstOffset = std::max(result.worstOffset, driver.offset());
        }
        game.frame(dt);
        if (engine::Log::count("collided") > 0) {
            result.outcome = DriveOutcome::Finished;
            break;
        }
        const auto* watch = static_cast<const game::FailWatch*>(
            app::firstLiveComponent(game::FailWatch::kTypeName));
        if (shown(play->GameOver) || (watch != nullptr && watch->failed)) {
            result.outcome = DriveOutcome::Failed;
            break;
        }
    }
    result.seconds = engine::Time::timeAsDouble() - start;
    result.covered = std::min(driver.progress(), driver.length());
    result.recoveries = driver.recoveries();
    keys.releaseAll();
    return result;
}

}  // namespace laps
