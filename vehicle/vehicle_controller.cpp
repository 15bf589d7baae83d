/*
 * Runs a raycast vehicle from the physics world's before-step event. A step refreshes the input
 * once per frame, settles forward or reverse, asks the drivetrain for a force and hands steer,
 * drive and brake commands per wheel to the rig. The rig is built lazily inside a step and dropped
 * when the body no longer fits, the world changes or the component is disabled. The drivetrain
 * points into the loaded tuning, so the two are replaced together. Wheel models are posed
 * separately, from the rig's wheel states.
 */
#include "vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/field_traits.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "vehicle/vehicle_controls.h"

namespace vehicle {
namespace {

constexpr float kGravity = 9.81f;
constexpr float kMsToKmh = 3.6f;
// Below this the driverless stop turns into holding the brakes fully.
constexpr float kHoldSpeedKmh = 1.0f;
// The drive fades out over the last few percent below the top speed.
constexpr float kTopSpeedBand = 0.03f;
// The static load may use at most this share of the suspension's travel.
constexpr float kMaxSagShare = 0.8f;

// Controllers in order of construction, which decides the one current() finds first. The list is
// created on first use, so it exists before any constructor adds to it.
std::vector<VehicleController*>& registry() {
    static std::vector<VehicleController*> all;
    return all;
}

float approach(float value, float target, float maxStep) {
    return value < target ? std::min(value + maxStep, target) : std::max(value - maxStep, target);
}

}  // namespace

VehicleController::VehicleController() {
    registry().push_back(this);
}

VehicleController::~VehicleController() {
    // Must come before unsubscribe, which clears the subscription that releaseRig checks to learn
    // whether the world still exists.
    releaseRig();
    unsubscribe();
    std::erase(registry(), this);
}

VehicleController* VehicleController::current() {
    for (VehicleController* c : registry()) {
        // Construction alone puts a controller in the registry; live_ leaves out those not yet
        // enabled or already disabled.
        if (c->live_ && !c->destroyRequested() && c->isActiveAndEnabled()) {
            return c;
        }
    }
    return nullptr;
}

float VehicleController::steerAngle() const {
    return steer_ * engine::kRadToDeg;
}

bool VehicleController::State::onItsWheels() const {
    // Without this an empty state would pass the loop and count as standing on its wheels.
    if (rig.count == 0) {
        return false;
    }
    for (int i = 0; i < rig.count; ++i) {
        if (!rig.wheels[static_cast<size_t>(i)].grounded) {
            return false;
        }
    }
    return true;
}

VehicleController::State VehicleController::state() const {
    State s;
    engine::Rigidbody* body = body_.get();
    // When the body was replaced since the last step, the state stays invalid until beforeStep has
    // built a new rig.
    if (!rig_ || !drivetrain_ || body == nullptr || !rig_->fits(*body)) {
        return s;
    }
    s.body = body->snapshot();
    s.rig = rig_->snapshot();
    s.drivetrain = drivetrain_->state();
    s.steer = steer_;
    s.speed = speed_;
    s.reversing = reversing_;
    s.valid = s.body.valid && s.rig.count > 0;
    return s;
}

bool VehicleController::restore(const State& s) {
    engine::Rigidbody* body = body_.get();
    if (!s.valid || !rig_ || !drivetrain_ || body == nullptr || !rig_->fits(*body) ||
        s.rig.count != rig_->wheelCount()) {
        return false;
    }
    if (!body->restore(s.body) || !rig_->restore(s.rig)) {
        return false;
    }
    drivetrain_->restore(s.drivetrain);
    steer_ = s.steer;
    speed_ = s.speed;
    reversing_ = s.reversing;
    // The next step reads the controls afresh.
    inputFrame_ = -1;
    // Poses the models at once, so they match the restored wheels without waiting for the next
    // lateUpdate.
    placeWheels();
    return true;
}

void VehicleController::onEnable() {
    live_ = true;
    subscribe();
}

void VehicleController::update() {
    // The world may appear or be replaced after onEnable, so this is checked every frame; with
    // nothing changed it returns early.
    subscribe();
}

void VehicleController::lateUpdate() {
    placeWheels();
}

void VehicleController::onDisable() {
    live_ = false;
    releaseRig();
    unsubscribe();
}

void VehicleController::onDestroy() {
    onDisable();
}

void VehicleController::subscribe() {
    engine::PhysicsWorld* world = engine::PhysicsWorld::current();
    // Both tests are needed: the subscription goes inactive when its world dies, even if a new
    // world should land at the same address.
    if (step_.active() && world == world_) {
        return;
    }
    // The world we stepped with is gone or another one took over.
    releaseRig();
    unsubscribe();
    if (world == nullptr) {
        return;
    }
    world_ = world;
    step_ = world->beforeStep.subscribe([this](float dt) { beforeStep(dt); });
}

void VehicleController::unsubscribe() {
    step_.reset();
    world_ = nullptr;
}

void VehicleController::releaseRig() {
    // A rig with an inactive subscription has outlived its world, so it is told to forget that
    // world before it is destroyed.
    if (rig_ && !step_.active()) {
        rig_->forgetWorld();
    }
    rig_.reset();
}

void VehicleController::beforeStep(float dt) {
    if (!body_) {
        body_ = getComponent<engine::Rigidbody>();
    }
    engine::Rigidbody* body = body_.get();
    if (body == nullptr) {
        // Its Bullet body is gone with it: the rig must leave the world before this step.
        releaseRig();
        if (!missingBodyTold_) {
            engine::Log::error("[vehicle] VehicleController on \"" + gameObject().name() +
                               "\": its object has no Rigidbody");
            missingBodyTold_ = true;
        }
        return;
    }
    missingBodyTold_ = false;
    // A rig is tied to one physics body and centre of mass; when either changes it is dropped here
    // and rebuilt just below, within the same step.
    if (rig_ && !rig_->fits(*body)) {
        releaseRig();
    }
    if (!rig_ && !build(*world_, *body)) {
        return;
    }
    // Input changes only between frames; a frame's steps share one reading.
    if (inputFrame_ != engine::Time::frameCount()) {
        inputFrame_ = engine::Time::frameCount();
        input_ = readInput(&driverless_);
    }
    drive(input_, driverless_, dt);
}

bool VehicleController::build(engine::PhysicsWorld& world, engine::Rigidbody& body) {
    // Any failure below is remembered under the tuning's name, and the same name is then refused
    // without another try or log line.
    if (failedTuning_ == tuning) {
        return false;
    }
    auto fail = [this](const std::string& why) {
        engine::Log::error("[vehicle] VehicleController on \"" + gameObject().name() +
                           "\": " + why);
        failedTuning_ = tuning;
        return false;
    };
    // Build runs only while there is no rig, so a new tuning name set during driving takes effect
    // at the next rebuild. The drivetrain goes first because it points into loaded_, and is made
    // again only after the new tuning has been moved into place.
    if (!loaded_ || loaded_->name != tuning) {
        drivetrain_.reset();
        loaded_.reset();
        TuningLoad load = loadVehicleTuning(tuning);
        if (!load.tuning) {
            return fail(load.error);
        }
        loaded_ = std::move(load.tuning);
        drivetrain_ = std::make_unique<Drivetrain>(*loaded_);
    }
    // Indices 0 and 1 are the front axle and the rest are rear pairs. Later code divides by the
    // size minus two, so that must not be zero.
    if (wheels.size() < 4 || wheels.size() % 2 != 0) {
        return fail(
            "needs 4 wheel models (front left, front right, rear left, rear right), "
            "or further rear pairs, not " +
            std::to_string(wheels.size()));
    }
    // Captured once and kept over rebuilds: placeWheels moves the models, so measuring again would
    // take them out of their drawn place.
    if (!visuals_.captured()) {
        visuals_.capture(transform(), wheels);
    }
    for (size_t i = 0; i < visuals_.wheels().size(); ++i) {
        if (!visuals_.wheels()[i].model) {
            return fail("wheel " + std::to_string(i) + " is not set");
        }
    }
    // The tuning decides the weight; the world takes it in before the rig reads the body.
    body.mass = loaded_->mass;
    world.syncScene();
    mounts_ = mountWheels(body);
    std::string error;
    rig_ = RaycastRig::create(world, body, mounts_, *loaded_, &error);
    if (!rig_) {
        return fail(error);
    }
    return true;
}

std::vector<WheelMount> VehicleController::mountWheels(const engine::Rigidbody& body) const {
    const VehicleTuning& t = *loaded_;
    const auto& models = visuals_.wheels();
    const size_t rearCount = models.size() - 2;
    const float frontZ = (models[0].centre.z + models[1].centre.z) * 0.5f;
    float rearZ = 0.0f;
    for (size_t i = 2; i < models.size(); ++i) {
        rearZ += models[i].centre.z / static_cast<float>(rearCount);
    }
    // The axles share the weight by the lever rule; each spring then sags by its share, and the
    // hardpoint sits that much higher so the parked body stands where its model was drawn.
    const float wheelbase = frontZ - rearZ;
    // The clamp keeps at least a fifth of the weight on each axle even when the centre of mass
    // lies beyond one, and a wheelbase near zero splits it evenly instead of dividing by zero.
    // With axles at 1.2 and -1.3 and the centre of mass at 0, the front takes 1.3 / 2.5 = 0.52.
    const float frontShare =
        std::abs(wheelbase) > 1e-3f
            ? std::clamp((body.centerOfMass().z - rearZ) / wheelbase, 0.2f, 0.8f)
            : 0.5f;
    const auto& s = t.suspension;
    std::vector<WheelMount> out;
    for (size_t i = 0; i < models.size(); ++i) {
        const bool front = i < 2;
        const float share =
            front ? frontShare / 2.0f : (1.0f - frontShare) / static_cast<float>(rearCount);
        // Stiffness is per kg of vehicle, so the mass cancels out. A share of 0.26 at stiffness 30
        // sags 0.26 * 9.81 / 30, about 0.085 m. With 0.1 m of travel the cap is 0.08 m, which
        // leaves some travel for bumps.
        const float sag = std::min(share * kGravity / s.stiffness, s.travel * kMaxSagShare);
        WheelMount m;
        m.front = front;
        m.radius = models[i].radius > 0.0f ? models[i].radius : t.tyres.radius;
        m.restLength = s.restLength;
        m.hardpoint = models[i].centre + engine::Vector3(0.0f, s.restLength - sag, 0.0f);
        out.push_back(m);
    }
    return out;
}

DriveInput VehicleController::readInput(bool* driverless) const {
    *driverless = false;
    if (engine::GameObject* c = controls.get()) {
        if (!c->activeInHierarchy()) {
            *driverless = true;
            return {};
        }
        // A shown object without an enabled VehicleControls falls through to the keyboard and game
        // pad; it does not count as driverless.
        if (const auto* onScreen = c->getComponent<VehicleControls>();
            onScreen != nullptr && onScreen->enabled()) {
            return onScreen->read();
        }
    }
    return readKeyboardAndGamepad();
}

void VehicleController::drive(const DriveInput& input, bool driverless, float dt) {
    const VehicleTuning& t = *loaded_;
    const float forward = rig_->forwardSpeed();
    const float kmh = std::abs(forward) * kMsToKmh;
    speed_ = forward * kMsToKmh;

    float pedalDrive = 0.0f;
    float pedalBrake = 0.0f;
    float steerInput = 0.0f;
    bool handbrake = false;
    float brakeTotal = 0.0f;
    // Without a driver the pedals stay at zero and reversing_ is left alone, so the vehicle keeps
    // its direction for when the driver returns.
    if (driverless) {
        brakeTotal = kmh > kHoldSpeedKmh ? t.brakes.stopForce : t.brakes.force;
    } else {
        // Near a standstill the brake pedal selects reverse and the accelerator forward again;
        // otherwise the pedal against the travel brakes.
        const bool nearlyStopped = kmh < t.brakes.reverseEngageSpeed;
        // The other pedal must be up: with both pressed the direction holds instead of flipping at
        // every step.
        if (!reversing_ && nearlyStopped && input.brake > 0.0f && input.accelerate <= 0.0f) {
            reversing_ = true;
        } else if (reversing_ && nearlyStopped && input.accelerate > 0.0f && input.brake <= 0.0f) {
            reversing_ = false;
        }
        pedalDrive = reversing_ ? input.brake : input.accelerate;
        pedalBrake = reversing_ ? input.accelerate : input.brake;
        steerInput = input.steer;
        handbrake = input.handbrake;
        // The brake pedal comes first, and coasting loss applies only with both pedals up.
        // Pressing both brakes and drives at once.
        brakeTotal = pedalBrake > 0.0f    ? pedalBrake * t.brakes.force
                     : pedalDrive <= 0.0f ? t.brakes.coastForce
                                          : 0.0f;
    }

    const int count = rig_->wheelCount();
    const int rearCount = count - 2;
    auto driven = [&](int i) {
        // The equality covers both single axles: Front matches when i < 2 is true, Rear when it is
        // false.
        return t.drive == DriveWheels::All || (t.drive == DriveWheels::Front) == (i < 2);
    };
    int drivenCount = 0;
    float drivenRadius = 0.0f;
    for (int i = 0; i < count; ++i) {
        if (driven(i)) {
            ++drivenCount;
            drivenRadius += mounts_[static_cast<size_t>(i)].radius;
        }
    }
    drivenRadius /= static_cast<float>(std::max(drivenCount, 1));

    // Backing uphill the nose points down, so the sign is flipped to make a climb in the direction
    // of travel positive.
    float driveTotal = drivetrain_->step(forward, rig_->climb() * (reversing_ ? -1.0f : 1.0f),
                                         pedalDrive, reversing_, drivenRadius, dt);
    const float limit = reversing_ ? t.reverseTopSpeed : t.topSpeed;
    // Only a force along the motion is faded, in either direction; one that opposes it stays
    // whole. With a limit of 200 the band is 6 km/h, so at 197 half the force is left and at 200
    // none.
    if (driveTotal * forward > 0.0f) {
        driveTotal *= std::clamp((limit - kmh) / (limit * kTopSpeedBand), 0.0f, 1.0f);
    }

    const float fade = std::clamp(kmh / t.steering.fadeSpeed, 0.0f, 1.0f);
    // The lock slides from the low-speed to the high-speed value: 35 and 10 degrees with a fade
    // speed of 100 give 22.5 at 50 km/h.
    const float lock =
        (t.steering.lowSpeedLock + (t.steering.highSpeedLock - t.steering.lowSpeedLock) * fade) *
        engine::kDegToRad;
    steer_ = approach(steer_, steerInput * lock, t.steering.rate * engine::kDegToRad * dt);

    commands_.assign(static_cast<size_t>(count), WheelCommand{});
    for (int i = 0; i < count; ++i) {
        WheelCommand& c = commands_[static_cast<size_t>(i)];
        const bool front = i < 2;
        c.steer = front ? steer_ : 0.0f;
        // With 10000 N, a front bias of 0.6 and four wheels, each front wheel gets 3000 N and each
        // rear wheel 2000 N.
        c.brakeForce =
            brakeTotal * (front ? t.brakes.frontBias / 2.0f
                                : (1.0f - t.brakes.frontBias) / static_cast<float>(rearCount));
        c.driveForce = driven(i) ? driveTotal / static_cast<float>(drivenCount) : 0.0f;
        if (handbrake && !front) {
            // The locked rear wheels slide: no drive through them, less grip.
            c.driveForce = 0.0f;
            c.brakeForce += t.brakes.handbrakeForce / static_cast<float>(rearCount);
            c.gripScale = t.brakes.handbrakeGrip;
        }
    }
    rig_->apply(commands_, dt);
    // Here kmh is the speed read before this step's forces. A driver holding only the foot brake
    // does not trigger the hold.
    if (kmh < kHoldSpeedKmh && (driverless || handbrake)) {
        rig_->hold(driverless ? t.brakes.force : t.brakes.handbrakeForce);
    }
}

void VehicleController::placeWheels() {
    // With no rig the models stay where they were last placed.
    if (!rig_) {
        return;
    }
    const int count = std::min(rig_->wheelCount(), static_cast<int>(mounts_.size()));
    for (int i = 0; i < count; ++i) {
        const WheelState w = rig_->wheel(i);
        visuals_.place(transform(), static_cast<size_t>(i),
                       mounts_[static_cast<size_t>(i)].hardpoint, w.suspensionLength, w.steer,
                       w.rotation);
    }
}

void VehicleController::setReadOnly(float) {
    // Throwing refuses a write through the reflected property, where an empty setter would drop it
    // silently.
    throw engine::FieldError{"read-only"};
}

void VehicleController::setReadOnlyInt(int) {
    throw engine::FieldError{"read-only"};
}

void VehicleController::reflect(engine::Reflector& r) {
    r.field("tuning", tuning)
        .field("wheels", wheels)
        .field("controls", controls)
        .property("speed", &VehicleController::speedProperty, &VehicleController::setReadOnly)
        .property("gear", &VehicleController::gearProperty, &VehicleController::setReadOnlyInt)
        .property("rpm", &VehicleController::rpmProperty, &VehicleController::setReadOnly);
}

}  // namespace vehicle
