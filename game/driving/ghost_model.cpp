/*
 * Builds a translucent, mesh-only copy of a vehicle and carries wheel angles between models and
 * recorded poses. buildGhostModel copies the drawable nodes through Copier, then takes the
 * source's wheels from GhostWheels::of and finds each one's copy in Copier's pair list.
 * GhostWheels::read and GhostWheels::apply are inverses around the stored rest rotations: one
 * reduces a wheel's world rotation to steer and roll, the other rebuilds it. The roll that read
 * gives is wrapped, and AngleUnwrap can turn a series of such angles into a running total.
 */
#include "game/driving/ghost_model.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "vehicle/vehicle_controller.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr const char* kGhostShader = "Transparent/Diffuse";

// std::remainder gives [-pi, pi]; moving the lower end up leaves a half turn with one value, pi.
// For example 3.5 becomes 3.5 - 6.283 = -2.783.
float wrapAngle(float a) {
    a = std::remainder(a, 2.0f * kPi);
    return a <= -kPi ? a + 2.0f * kPi : a;
}

// Splits a wheel's turn on the vehicle (steer about y, then roll about x) into its two angles.
void splitTurn(const Quaternion& q, float& steer, float& roll) {
    // q = (cs cr, cs sr, ss cr, -ss sr) for half angles s (steer) and r (roll).
    const float cosSteer = std::sqrt(q.w * q.w + q.x * q.x);
    const float sinSteer = std::sqrt(q.y * q.y + q.z * q.z);
    // By the product above this difference is cs * ss, half the sine of the steering angle. It
    // therefore has the steering's sign whatever the roll, and is the same for q and -q.
    const float sign = q.y * q.w - q.z * q.x < 0.0f ? -1.0f : 1.0f;
    steer = 2.0f * std::atan2(sign * sinSteer, cosSteer);
    // Both x and w carry the factor cs, so their ratio depends on roll alone. Negating q shifts
    // the atan2 result by pi, which doubling makes a full turn and wrapping removes. A roll of 200
    // degrees comes out as -160.
    roll = wrapAngle(2.0f * std::atan2(q.x, q.w));
}

// A node counts only when it has both the filter and the renderer itself. The callback overwrites
// the flag at each node, so it returns false on a hit to ask the walk to end there.
bool drawsSomething(const GameObject& go) {
    bool found = false;
    go.visitSubtree(false, [&found](GameObject& node) {
        found = node.getComponent<engine::MeshFilter>() != nullptr &&
                node.getComponent<engine::MeshRenderer>() != nullptr;
        return !found;
    });
    return found;
}

// Makes a new material each time, so the vehicle's own materials keep their colour and shader. A
// null source, or one without these properties, gives plain white with no texture.
std::shared_ptr<engine::Material> ghostMaterial(const std::shared_ptr<engine::Shader>& shader,
                                                const engine::Material* source, float opacity) {
    auto m = std::make_shared<engine::Material>(shader);
    m->name = "Ghost";
    engine::Color tint(1.0f, 1.0f, 1.0f, 1.0f);
    if (source != nullptr) {
        if (source->hasProperty("_Color")) {
            tint = source->color();
        }
        if (source->hasProperty("_MainTex")) {
            m->setMainTexture(source->mainTexture());
        }
    }
    // Opacity replaces the source's alpha instead of multiplying it: a window with alpha 0.5 and a
    // body with alpha 1 both end at the same opacity.
    tint.a = opacity;
    m->setColorMain(tint);
    return m;
}

// Walks the source hierarchy parent first and remembers which copy came from which node. The pairs
// hold raw pointers, so both hierarchies must outlive the copier.
struct Copier {
    std::shared_ptr<engine::Shader> shader;
    float opacity;
    int layer;
    std::vector<std::pair<const GameObject*, GameObject*>> copies;

    void copyChildren(const GameObject& from, GameObject& to) {
        const engine::Transform& t = from.transform();
        for (size_t i = 0; i < t.childCount(); ++i) {
            const GameObject& child = t.child(i)->gameObject();
            // Leaves out inactive children and branches without a mesh. activeSelf is enough, as
            // the walk does not go below an inactive child.
            if (child.activeSelf() && drawsSomething(child)) {
                copy(child, to);
            }
        }
    }

    void copy(const GameObject& from, GameObject& parent) {
        // Nodes without a mesh of their own are copied too, because their local transforms place
        // the meshes below them.
        GameObject* to = GameObject::create(from.name(), &parent.transform());
        to->setLayer(layer);
        to->transform().setLocalPosition(from.transform().localPosition());
        to->transform().setLocalRotation(from.transform().localRotation());
        to->transform().setLocalScale(from.transform().localScale());
        const auto* filter = from.getComponent<engine::MeshFilter>();
        const auto* renderer = from.getComponent<engine::MeshRenderer>();
        if (filter != nullptr && renderer != nullptr && renderer->enabled()) {
            to->addComponent<engine::MeshFilter>()->mesh = filter->mesh;
            auto* drawn = to->addComponent<engine::MeshRenderer>();
            drawn->shadowCastingMode = engine::ShadowCastingMode::Off;
            drawn->receiveShadows = false;
            for (const auto& material : renderer->sharedMaterials) {
                drawn->sharedMaterials.push_back(ghostMaterial(shader, material.get(), opacity));
            }
        }
        // Recorded whether or not a mesh was added, so a wheel model that is only a pivot can
        // still be found by copyOf.
        copies.emplace_back(&from, to);
        copyChildren(from, *to);
    }

    // Gives null for a source node that was left out of the copy.
    GameObject* copyOf(const GameObject* source) const {
        for (const auto& [from, to] : copies) {
            if (from == source) {
                return to;
            }
        }
        return nullptr;
    }
};

}  // namespace

GhostWheels GhostWheels::of(const GameObject& car) {
    GhostWheels out;
    const auto* controller = car.getComponent<vehicle::VehicleController>();
    if (controller == nullptr) {
        return out;
    }
    // The conjugate of a unit quaternion is its inverse, so this takes world rotations into the
    // vehicle's frame.
    const Quaternion toCar = glm::conjugate(car.transform().rotation());
    for (size_t i = 0; i < controller->wheels.size(); ++i) {
        if (GameObject* model = controller->wheels[i].get()) {
            // The present rotation becomes the zero of steer and roll. Front or rear goes by the
            // slot in the controller's list, so an empty slot 0 still leaves slot 1 front and slot
            // 2 rear.
            out.wheels_.push_back({model, toCar * model->transform().rotation(), i < 2});
        }
    }
    return out;
}

void GhostWheels::read(const GameObject& car, GhostSample& pose) const {
    pose.steer = 0.0f;
    pose.frontSpin = 0.0f;
    pose.rearSpin = 0.0f;
    const Quaternion toCar = glm::conjugate(car.transform().rotation());
    bool frontRead = false;
    bool rearRead = false;
    for (const Wheel& w : wheels_) {
        bool& done = w.front ? frontRead : rearRead;
        // One wheel speaks for each axle; a wheel whose model is gone passes the job to the next
        // one.
        if (done || !w.model) {
            continue;
        }
        // Solves the product in apply for the turn: world = car * turn * rest, so turn = inverse
        // car * world * inverse rest.
        const Quaternion turn = toCar * w.model->transform().rotation() * glm::conjugate(w.rest);
        float steer = 0.0f;
        float roll = 0.0f;
        splitTurn(turn, steer, roll);
        if (w.front) {
            pose.steer = steer;
            pose.frontSpin = roll;
        } else {
            pose.rearSpin = roll;
        }
        done = true;
    }
}

void GhostWheels::apply(const GameObject& car, const GhostSample& pose) const {
    const Quaternion carRotation = car.transform().rotation();
    const Vector3 up(0.0f, 1.0f, 0.0f);
    const Vector3 side(1.0f, 0.0f, 0.0f);
    const Quaternion steering = glm::angleAxis(pose.steer, up);
    const Quaternion frontRoll = glm::angleAxis(pose.frontSpin, side);
    const Quaternion rearRoll = glm::angleAxis(pose.rearSpin, side);
    for (const Wheel& w : wheels_) {
        if (GameObject* model = w.model.get()) {
            const Quaternion turn = w.front ? steering * frontRoll : rearRoll;
            // Sets a world rotation from the car's present one, so the car must be posed before
            // its wheels.
            model->transform().setRotation(carRotation * turn * w.rest);
        }
    }
}

bool buildGhostModel(const GameObject& source, GameObject& root, float opacity,
                     GhostWheels& wheels) {
    Copier copier{engine::Shader::find(kGhostShader), opacity, source.layer(), {}};
    if (!copier.shader) {
        engine::Log::warning(std::string("GhostCar: no shader ") + kGhostShader);
        return false;
    }
    root.setLayer(source.layer());
    copier.copyChildren(source, root);
    // On this return `wheels` is untouched, though the root's layer has already been set.
    if (copier.copies.empty()) {
        return false;
    }
    const GhostWheels from = GhostWheels::of(source);
    wheels = GhostWheels();
    for (const GhostWheels::Wheel& w : from.wheels()) {
        if (GameObject* copy = copier.copyOf(w.model.get())) {
            // Rest and the front flag come from the source, since a wheel left out of the copy
            // would shift the positions in the list.
            wheels.add({copy, w.rest, w.front});
        }
    }
    return true;
}

// Adds the shorter way round from the last angle: 3.0 then -3.1 differs by -6.1, which wraps to
// +0.183, giving 3.183. This holds only while the angle moves less than half a turn between calls.
// The first angle after a reset becomes the total as it is.
float AngleUnwrap::next(float wrapped) {
    if (!started_) {
        started_ = true;
        total_ = wrapped;
    } else {
        total_ += wrapAngle(wrapped - last_);
    }
    last_ = wrapped;
    return total_;
}

}  // namespace game
