#include "vehicle/drivetrain.h"

#include <algorithm>
#include <cmath>

namespace vehicle {
namespace {

constexpr float kTwoPi = 6.28318530718f;
// The limiter fades the torque out over the last few percent below the rev limit.
constexpr float kLimiterBand = 0.04f;
constexpr float kGravity = 9.81f;
// An upshift must leave this much more force than the road takes, or the gear is held.
constexpr float kUpshiftReserve = 1.15f;

}  // namespace

float torqueAt(const std::vector<TorquePoint>& curve, float rpm) {
    if (curve.empty()) {
        return 0.0f;
    }
    if (rpm <= curve.front().rpm) {
        return curve.front().torque;
    }
    for (size_t i = 1; i < curve.size(); ++i) {
        if (rpm <= curve[i].rpm) {
            const TorquePoint& a = curve[i - 1];
            const TorquePoint& b = curve[i];
            const float t = (rpm - a.rpm) / (b.rpm - a.rpm);
            return a.torque + (b.torque - a.torque) * t;
        }
    }
    return curve.back().torque;
}

float Drivetrain::engineRpm(float wheelRpm, int gear) const {
    const auto& g = tuning_->gearbox;
    const float ratio = gear == kReverse ? g.reverseRatio : g.ratios[static_cast<size_t>(gear - 1)];
    return wheelRpm * ratio * g.finalDrive;
}

float Drivetrain::wheelForce(float rpm, int gear, float wheelRadius) const {
    const auto& g = tuning_->gearbox;
    const float ratio = gear == kReverse ? g.reverseRatio : g.ratios[static_cast<size_t>(gear - 1)];
    return torqueAt(tuning_->engine.torqueCurve, rpm) * ratio * g.finalDrive * g.efficiency /
           wheelRadius;
}

float Drivetrain::step(float forwardSpeed, float climb, float throttle, bool reverse,
                       float wheelRadius, float dt) {
    const auto& g = tuning_->gearbox;
    const auto& e = tuning_->engine;
    const int top = static_cast<int>(g.ratios.size());
    const float radius = std::max(wheelRadius, 0.05f);
    const float wheelRpm = std::abs(forwardSpeed) / radius * 60.0f / kTwoPi;
    shiftTimer_ = std::max(shiftTimer_ - dt, 0.0f);
    // What the road takes at this speed: the climb and the air.
    const float speed = std::abs(forwardSpeed);
    const float resistance =
        tuning_->mass * kGravity * climb + tuning_->stability.airDrag * speed * speed;

    if (reverse) {
        gear_ = kReverse;
    } else if (gear_ < 1) {
        gear_ = 1;
    } else if (shiftTimer_ <= 0.0f) {
        // Up only when the new gear lands above the downshift point even after the speed lost
        // while shifting, and still pulls more than the road takes: a steep climb holds its
        // gear instead of hunting. Down only when the lower gear lands below the upshift point.
        const float now = engineRpm(wheelRpm, gear_);
        const float slowing = std::max(resistance, 0.0f) / tuning_->mass * g.shiftTime;
        const float wheelRpmAfter = std::max(speed - slowing, 0.0f) / radius * 60.0f / kTwoPi;
        if (now > g.upShiftRpm && gear_ < top &&
            engineRpm(wheelRpmAfter, gear_ + 1) > g.downShiftRpm &&
            wheelForce(engineRpm(wheelRpm, gear_ + 1), gear_ + 1, radius) * throttle >
                resistance * kUpshiftReserve) {
            ++gear_;
            shiftTimer_ = g.shiftTime;
        } else if (now < g.downShiftRpm && gear_ > 1 &&
                   engineRpm(wheelRpm, gear_ - 1) < g.upShiftRpm) {
            --gear_;
            shiftTimer_ = g.shiftTime * 0.5f;
        }
    }

    rpm_ = std::clamp(engineRpm(wheelRpm, gear_), e.idleRpm, e.maxRpm);
    if (throttle <= 0.0f || shiftTimer_ > 0.0f) {
        return 0.0f;
    }
    const float limiter = std::clamp((e.maxRpm - rpm_) / (e.maxRpm * kLimiterBand), 0.0f, 1.0f);
    const float force = wheelForce(rpm_, gear_, radius) * throttle * limiter;
    return gear_ == kReverse ? -force : force;
}

}  // namespace vehicle
