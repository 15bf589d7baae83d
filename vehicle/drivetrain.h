#pragma once

#include <vector>

#include "vehicle/vehicle_tuning.h"

namespace vehicle {

// Engine torque at an engine speed: straight lines between the curve's points, held flat past
// its ends.
float torqueAt(const std::vector<TorquePoint>& curve, float rpm);

// The engine and automatic gearbox: picks the gear from the road speed and turns the throttle
// into a driving force at the wheels.
class Drivetrain {
public:
    static constexpr int kReverse = -1;

    explicit Drivetrain(const VehicleTuning& tuning) : tuning_(&tuning) {}

    // One fixed step. `forwardSpeed` is in m/s along the vehicle (negative backwards), `climb`
    // the sine of the angle its nose points up, `throttle` 0..1; returns the force in newtons
    // along the vehicle's forward axis, summed over the driven wheels (negative in reverse).
    float step(float forwardSpeed, float climb, float throttle, bool reverse, float wheelRadius,
               float dt);

    // 1..n forward, kReverse in reverse.
    int gear() const { return gear_; }
    float rpm() const { return rpm_; }

    // What the gearbox carries from one step to the next.
    struct State {
        int gear = 1;
        float rpm = 0.0f;
        float shiftTimer = 0.0f;
    };
    State state() const { return {gear_, rpm_, shiftTimer_}; }
    void restore(const State& s) {
        gear_ = s.gear;
        rpm_ = s.rpm;
        shiftTimer_ = s.shiftTimer;
    }

private:
    float engineRpm(float wheelRpm, int gear) const;
    float wheelForce(float rpm, int gear, float wheelRadius) const;

    const VehicleTuning* tuning_;
    int gear_ = 1;
    float rpm_ = 0.0f;
    float shiftTimer_ = 0.0f;
};

}  // namespace vehicle
