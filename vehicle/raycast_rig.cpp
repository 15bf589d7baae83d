/*
 * Copies the mass, suspension, grip and stability values of a vehicle tuning into the engine's own
 * struct and wraps the raycast vehicle made from it. Gearbox, brake and steering values stay out,
 * since they reach the rig later as per-wheel commands.
 */
#include "vehicle/raycast_rig.h"

namespace vehicle {

std::unique_ptr<RaycastRig> RaycastRig::create(engine::PhysicsWorld& world, engine::Rigidbody& body,
                                               const std::vector<WheelMount>& wheels,
                                               const VehicleTuning& tuning, std::string* error) {
    engine::RaycastVehicleTuning t;
    t.mass = tuning.mass;
    t.stiffness = tuning.suspension.stiffness;
    t.compressionDamping = tuning.suspension.compressionDamping;
    t.reboundDamping = tuning.suspension.reboundDamping;
    t.travel = tuning.suspension.travel;
    t.grip = tuning.tyres.grip;
    t.rollInfluence = tuning.stability.rollInfluence;
    t.antiRollFront = tuning.stability.antiRollFront;
    t.antiRollRear = tuning.stability.antiRollRear;
    t.downforce = tuning.stability.downforce;
    t.airDrag = tuning.stability.airDrag;
    std::unique_ptr<engine::RaycastVehicle> rig =
        engine::RaycastVehicle::create(world, body, wheels, t, error);
    if (!rig) {
        return nullptr;
    }
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<RaycastRig>(new RaycastRig(std::move(rig)));
}

}  // namespace vehicle
