#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vehicle {

enum class DriveWheels { Front, Rear, All };

// One point of an engine's torque curve.
struct TorquePoint {
    float rpm = 0.0f;
    float torque = 0.0f;  // N·m
};

// How one vehicle drives, in SI units (kg, N, N·m, m) with speeds in km/h and angles in degrees.
// Loaded from assets/vehicles/base.json merged with the vehicle's own file.
struct VehicleTuning {
    struct EngineTuning {
        float idleRpm = 0.0f;
        float maxRpm = 0.0f;
        std::vector<TorquePoint> torqueCurve;
    };
    struct GearboxTuning {
        std::vector<float> ratios;  // first gear first
        float reverseRatio = 0.0f;
        float finalDrive = 0.0f;
        float upShiftRpm = 0.0f;
        float downShiftRpm = 0.0f;
        float shiftTime = 0.0f;   // s without drive while a shift is made
        float efficiency = 0.0f;  // share of the engine's torque that reaches the wheels
    };
    struct BrakeTuning {
        float force = 0.0f;      // N over all wheels at full pedal
        float frontBias = 0.0f;  // share of `force` on the front axle
        float handbrakeForce = 0.0f;
        float handbrakeGrip = 0.0f;       // rear grip scale while the handbrake is held
        float reverseEngageSpeed = 0.0f;  // km/h below which the brake pedal selects reverse
        float stopForce = 0.0f;           // N, the gentle stop without a driver
        float coastForce = 0.0f;          // N, engine braking and rolling loss off the pedals
    };
    struct SteeringTuning {
        float lowSpeedLock = 0.0f;   // degrees at walking pace
        float highSpeedLock = 0.0f;  // degrees from `fadeSpeed` on
        float fadeSpeed = 0.0f;      // km/h
        float rate = 0.0f;           // degrees per second the wheels turn towards the input
    };
    struct SuspensionTuning {
        float restLength = 0.0f;          // m
        float travel = 0.0f;              // m of compression allowed below the rest length
        float stiffness = 0.0f;           // spring force per kg of vehicle per metre (1/s²)
        float compressionDamping = 0.0f;  // fraction of critical damping
        float reboundDamping = 0.0f;
    };
    struct TyreTuning {
        float grip = 0.0f;    // friction coefficient
        float radius = 0.0f;  // m, for wheels whose model has no mesh to measure
    };
    struct StabilityTuning {
        float rollInfluence = 0.0f;  // 0: cornering forces never roll the body, 1: fully
        float antiRollFront = 0.0f;  // anti-roll bar as a share of one wheel's spring rate
        float antiRollRear = 0.0f;
        float downforce = 0.0f;  // N per (m/s)²
        float airDrag = 0.0f;    // N per (m/s)²
    };

    std::string name;
    float mass = 0.0f;
    DriveWheels drive = DriveWheels::Rear;
    float topSpeed = 0.0f;  // km/h
    float reverseTopSpeed = 0.0f;
    EngineTuning engine;
    GearboxTuning gearbox;
    BrakeTuning brakes;
    SteeringTuning steering;
    SuspensionTuning suspension;
    TyreTuning tyres;
    StabilityTuning stability;
};

// A tuning, or why it could not be read (naming the file and the field).
struct TuningLoad {
    std::optional<VehicleTuning> tuning;
    std::string error;
};

// Reads vehicles/base.json and vehicles/NAME.json from the asset folder and merges the second
// into the first member by member (objects merge, any other value replaces).
TuningLoad loadVehicleTuning(std::string_view name);

}  // namespace vehicle
