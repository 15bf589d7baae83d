/*
 * Records the driven vehicle against the run timer and plays a stored earlier run back beside it.
 * awake() reads the level and vehicle numbers, and start() finds the vehicle root and, if the
 * setting allows, builds the ghost model. From then on lateUpdate() records a pose and then moves
 * the ghost to its own pose for the same timer value. runCompleted() compares the finished time
 * with the stored best and writes the recording to the level's ghost file. The ghost already
 * loaded is left as it is, so a newly saved run appears after the next load.
 */
#include "game/driving/ghost_car.h"

#include <cmath>
#include <string>

#include "engine/core/field_traits.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/store/settings_store.h"
#include "game/driving/game_play.h"
#include "game/progress/progress_keys.h"
#include "game/progress/run_keys.h"

namespace game {
namespace {

void warn(const std::string& text) {
    engine::Log::warning(std::string(GhostCar::kTypeName) + ": " + text);
}

}  // namespace

std::filesystem::path GhostCar::ghostDirectory() {
    return engine::Settings::store().file().parent_path();
}

void GhostCar::awake() {
    level_ = engine::Settings::getInt(keys::Level);
    vehicle_ = engine::Settings::getInt(keys::Vehicle);
}

void GhostCar::start() {
    if (engine::GameObject* car = carFor(vehicle_)) {
        car_ = car;
        // The wheels still stand as built: the vehicle has not placed them yet.
        carWheels_ = GhostWheels::of(*car);
    }
    // The setting is read once, here, and governs playback alone: record() and runCompleted() work
    // the same with the ghost turned off.
    if (engine::Settings::getInt(keys::Ghost, keys::kGhostDefault) != 0) {
        loadGhost();
    }
}

void GhostCar::loadGhost() {
    const std::filesystem::path dir = ghostDirectory();
    if (dir.empty()) {
        return;
    }
    // The game:: qualifier is needed because the member loadGhost() hides the free function of the
    // same name.
    std::optional<GhostRun> run = game::loadGhost(ghostPath(dir, level_), level_);
    if (!run) {
        return;
    }
    // The file names the vehicle that drove the stored run, which may differ from vehicle_, so the
    // model is copied from that one.
    engine::GameObject* source = carFor(run->vehicle);
    if (source == nullptr) {
        warn("no vehicle " + std::to_string(run->vehicle) + " for the ghost of level " +
             std::to_string(level_));
        return;
    }
    engine::GameObject* root = engine::GameObject::create(kGhostObject);
    // Kept inactive while it is built; play() turns it on once the timer runs.
    root->setActive(false);
    if (!buildGhostModel(*source, *root, opacity, ghostWheels_)) {
        warn("vehicle " + std::to_string(run->vehicle) + " has nothing to show as a ghost");
        engine::destroyImmediate(root);
        return;
    }
    // Set after the model is built, so on every earlier return ghostRoot_ stays null and play()
    // does nothing. play() reads ghost_ without a check of its own, so the two must be set
    // together.
    ghostRoot_ = root;
    ghostEnd_ = static_cast<double>(run->timeMs) / 1000.0;
    ghost_ = std::move(run);
}

void GhostCar::lateUpdate() {
    const RunTimer* t = runTimer();
    if (t == nullptr) {
        return;
    }
    record(*t);
    play(*t);
}

void GhostCar::record(const RunTimer& t) {
    // The frame that finishes the run is the last one recorded.
    if (!car_ || recordedEnd_ || (!t.running() && !t.finished())) {
        return;
    }
    // Set on the first finished frame, which is still recorded below; later frames then return
    // early, however long the timer stays finished.
    recordedEnd_ = t.finished();
    GhostSample pose;
    const engine::Transform& at = car_->transform();
    pose.position = at.position();
    pose.rotation = at.rotation();
    carWheels_.read(*car_, pose);
    pose.frontSpin = frontSpin_.next(pose.frontSpin);
    pose.rearSpin = rearSpin_.next(pose.rearSpin);
    recorder_.add(t.seconds(), pose);
}

void GhostCar::play(const RunTimer& t) {
    engine::GameObject* root = ghostRoot_.get();
    if (root == nullptr) {
        return;
    }
    // The ghost vanishes when its own time is up or when the timer stops running. A stored run of
    // 42500 ms shows up to and including 42.5 seconds.
    const bool show = t.running() && t.seconds() <= ghostEnd_;
    if (root->activeSelf() != show) {
        root->setActive(show);
    }
    if (!show) {
        return;
    }
    const GhostSample pose = ghostPoseAt(ghost_->samples, t.seconds());
    root->transform().setPositionAndRotation(pose.position, pose.rotation);
    ghostWheels_.apply(*root, pose);
}

bool GhostCar::playing() const {
    return ghostRoot_ && ghostRoot_->activeInHierarchy();
}

bool GhostCar::runCompleted(int level, double seconds) {
    if (level != level_ || level < 1) {
        warn("level " + std::to_string(level) + " was not the one recorded (" +
             std::to_string(level_) + ")");
        return false;
    }
    // An overflowed recorder does not hold the whole run. The checks on seconds must come before
    // llround(), which has no defined result for NaN or for values out of range.
    if (recorder_.overflowed() || recorder_.samples().empty() || !std::isfinite(seconds) ||
        seconds < 0.0 || seconds * 1000.0 > static_cast<double>(kGhostMaxSamples) * 50.0) {
        return false;
    }
    const int ms = static_cast<int>(std::llround(seconds * 1000.0));
    const std::string bestKey = keys::bestTime(level);
    if (engine::Settings::hasKey(bestKey)) {
        const int best = engine::Settings::getInt(bestKey);
        // A best already equal to this run is this run's own, stored first.
        const bool tiesOwnBest = ms == best && (!ghost_ || ghost_->timeMs > ms);
        // With a stored best of 42000, a run of 42001 is refused and 41999 goes on. At exactly
        // 42000 the run goes on if no ghost is loaded or the loaded one is slower, say 43000; a
        // loaded ghost that also took 42000 is kept.
        if (ms > best || (ms == best && !tiesOwnBest)) {
            return false;
        }
    }
    const std::filesystem::path dir = ghostDirectory();
    if (dir.empty() || vehicle_ < 1) {
        return false;
    }
    GhostRun run;
    run.level = level;
    run.vehicle = vehicle_;
    run.timeMs = ms;
    run.samples = recorder_.samples();
    std::string why;
    if (!saveGhost(ghostPath(dir, level), run, &why)) {
        warn("the ghost of level " + std::to_string(level) + " cannot be saved: " + why);
        return false;
    }
    return true;
}

void GhostCar::SaveRun() {
    if (const RunTimer* t = runTimer()) {
        runCompleted(level_, t->seconds());
    }
}

void GhostCar::onDestroy() {
    // The ghost is an object of its own, not a child of this one, so it has to be destroyed
    // explicitly.
    if (engine::GameObject* root = ghostRoot_.get()) {
        engine::destroy(root);
    }
}

RunTimer* GhostCar::runTimer() const {
    if (timer) {
        return timer.get();
    }
    return getComponent<RunTimer>();
}

engine::GameObject* GhostCar::carFor(int vehicle) const {
    const std::vector<engine::Ref<engine::GameObject>>* list = &Cars;
    if (list->empty()) {
        const GamePlay* play = GamePlay::instance.get();
        if (play == nullptr) {
            return nullptr;
        }
        list = &play->Cars;
    }
    // Vehicle numbers start at 1, so vehicle 1 is entry 0. Zero, negative and too large numbers
    // give null, as does an empty reference in the list.
    if (vehicle < 1 || static_cast<size_t>(vehicle) > list->size()) {
        return nullptr;
    }
    return (*list)[static_cast<size_t>(vehicle) - 1].get();
}

void GhostCar::reflect(engine::Reflector& r) {
    r.field("timer", timer).field("Cars", Cars).field("opacity", opacity);
    r.op("SaveRun", &GhostCar::SaveRun);
}

}  // namespace game
