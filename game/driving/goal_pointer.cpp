/*
 * Guides the driver along the level's road with an arrow and a remaining distance. start samples
 * the road's centreline and finds the goal's distance along it; update then decides whether the
 * pointer shows and when to take a reading, and refresh places the vehicle on the same stations.
 * Vehicle and goal are thus measured on one scale. The end of the file registers a generator that
 * draws the arrow's texture.
 */
#include "game/driving/goal_pointer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/field_traits.h"
#include "engine/core/scene_document.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"
#include "game/driving/game_play.h"
#include "game/world/hill_world_map.h"

namespace game {
namespace {

// The station nearest to `p`, in full 3D so a road passing over itself is told apart.
const RoadStation& nearestStation(const std::vector<RoadStation>& road, const engine::Vector3& p) {
    // The road must not be empty, which update checks before a reading. Squared distances are
    // enough to compare, and the first station wins a tie.
    size_t best = 0;
    float bestGap = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < road.size(); ++i) {
        const engine::Vector3 d = road[i].position - p;
        const float gap = glm::dot(d, d);
        if (gap < bestGap) {
            bestGap = gap;
            best = i;
        }
    }
    return road[best];
}

// Needs stations in rising order of distance. It takes the first at or past the one asked for,
// without interpolating: between stations at 24 and 26, a distance of 25 gives 26. Past the end it
// gives the last.
const RoadStation& stationAt(const std::vector<RoadStation>& road, float distance) {
    auto it = std::lower_bound(road.begin(), road.end(), distance,
                               [](const RoadStation& s, float d) { return s.distance < d; });
    return it == road.end() ? road.back() : *it;
}

// Signed turn in degrees from heading `from` to heading `to`, positive to the right.
float turnBetween(float from, float to) {
    // Brings the difference into [-180, 180], so crossing north takes the short way: from 350 to
    // 10 is -340, which becomes +20.
    return std::remainder(to - from, 360.0f);
}

}  // namespace

void GoalPointer::start() {
    const HillWorldMap* map = HillWorldMap::inScene();
    const HillWorldLayout* plan = map != nullptr ? map->plan() : nullptr;
    const GamePlay* play = GamePlay::instance.get();
    // Any missing link here leaves the road empty, and update then keeps the pointer hidden.
    const HillRoad* road =
        plan != nullptr && play != nullptr ? plan->road(play->levelPrefs) : nullptr;
    if (road != nullptr) {
        road_ = sampleRoadCentreline(road->points, 2.0f);
        goalDistance_ = nearestStation(road_, road->goal.position).distance;
    }
    // shown_ starts out true so that this first call really switches the objects off.
    show(false);
}

void GoalPointer::update() {
    const GamePlay* play = GamePlay::instance.get();
    // The controls being active is what counts as driving; PlayerTriger switches them off at the
    // goal, which also hides the pointer.
    const bool driving = play != nullptr && play->controls && play->controls->activeInHierarchy();
    const engine::GameObject* car = driving ? play->shownCar() : nullptr;
    if (car == nullptr || road_.empty()) {
        show(false);
        return;
    }
    sinceReading_ += engine::Time::deltaTime();
    // The first reading comes at once when the pointer appears.
    if (shown_ && sinceReading_ < interval) {
        return;
    }
    sinceReading_ = 0.0f;
    // Refreshed before it is shown, so the pointer never appears with an old reading.
    refresh(*car);
    show(true);
}

float GoalPointer::viewHeading(const engine::GameObject& car) {
    engine::Vector3 forward = car.transform().forward();
    if (const engine::Camera* view = engine::Camera::main()) {
        forward = view->gameObject().transform().forward();
    }
    return headingOf(forward);
}

void GoalPointer::refresh(const engine::GameObject& car) {
    const engine::Vector3 at = car.transform().position();
    const RoadStation& here = nearestStation(road_, at);
    // Stays at zero once the vehicle is past the goal.
    const float left = std::max(0.0f, goalDistance_ - here.distance);
    if (distanceText) {
        distanceText->text = std::to_string(std::lround(left)) + " m";
    }
    if (arrow) {
        // Stops at the goal: with the goal at 300 m and the vehicle at 290, a lookAhead of 25 aims
        // at 300, not 315.
        const float ahead = std::min(here.distance + lookAhead, goalDistance_);
        const engine::Vector3 to = stationAt(road_, ahead).position - at;
        // Within half a metre on the ground the direction to the target is too unsteady to use, so
        // the road's own direction stands in.
        const float aim = std::hypot(to.x, to.z) > 0.5f ? headingOf(to) : headingOf(here.forward);
        // The arrow is drawn pointing up, and turning it anticlockwise points it left.
        const float turn = turnBetween(viewHeading(car), aim);
        arrow->transform().setLocalEulerAngles({0.0f, 0.0f, -turn});
    }
}

void GoalPointer::show(bool shown) {
    if (shown == shown_) {
        return;
    }
    shown_ = shown;
    if (arrow) {
        arrow->setActive(shown);
    }
    if (distanceText) {
        distanceText->gameObject().setActive(shown);
    }
}

void GoalPointer::reflect(engine::Reflector& r) {
    r.field("arrow", arrow)
        .field("distanceText", distanceText)
        .field("interval", interval)
        .field("lookAhead", lookAhead);
}

void registerGoalArrowTexture() {
    engine::Generators::add("texture.arrow", [](const nlohmann::json& p, uint64_t) {
        // The clamp bounds the work and memory a scene's size value can ask for.
        const int size = std::clamp(p.value("size", 64), 8, 512);
        auto t = std::make_shared<engine::Texture2D>(size, size, true);
        const auto s = static_cast<float>(size);
        // In units of the texture's side, y up: a head over the top half, a shaft below.
        auto inside = [](float x, float y) {
            // The head's half-width shrinks from 0.405 at y = 0.5 to nothing at the tip, y = 0.95;
            // the shaft's is 0.14 throughout.
            const float dx = std::abs(x - 0.5f);
            const bool head = y >= 0.5f && y <= 0.95f && dx <= (0.95f - y) * 0.9f;
            const bool shaft = y >= 0.08f && y < 0.5f && dx <= 0.14f;
            return head || shaft;
        };
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Four samples per pixel soften the edges.
                int hits = 0;
                for (const float o : {0.25f, 0.75f}) {
                    for (const float q : {0.25f, 0.75f}) {
                        hits +=
                            inside((static_cast<float>(x) + o) / s, (static_cast<float>(y) + q) / s)
                                ? 1
                                : 0;
                    }
                }
                // Only alpha varies: three hits of four give 0.75. Clear pixels stay white too, so
                // filtering does not darken the edges.
                t->setPixel(x, y, {1.0f, 1.0f, 1.0f, static_cast<float>(hits) / 4.0f});
            }
        }
        t->apply();
        // Converted to the base pointer so that it matches the typeid returned with it.
        std::shared_ptr<engine::Texture> base = std::move(t);
        return engine::GeneratedAsset{base, typeid(engine::Texture)};
    });
}

}  // namespace game
