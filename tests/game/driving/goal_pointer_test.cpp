// Finding the way in the shipped driving scene: the hub's levels start with their road ahead,
// and the HUD's pointer shows the way and the distance left along the road.
#include <cmath>
#include <string>

#include "driving_scene_fixture.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/text.h"
#include "game/driving/game_play.h"
#include "game/driving/goal_pointer.h"
#include "game/world/hill_world_map.h"
#include "game/world/road_curve.h"

namespace {

// Null until a driving level has a controller, so callers need a level that has started.
engine::GameObject* shownCar() {
    return game::GamePlay::instance ? game::GamePlay::instance->shownCar() : nullptr;
}

// Searches inactive objects too, because the pointer must also be found while it is hidden.
game::GoalPointer& pointer() {
    return *engine::World::current()
                .findIncludingInactive("/Canvas/Hud/GoalPointer")
                ->getComponent<game::GoalPointer>();
}

bool pointerShown() {
    return pointer().arrow->activeInHierarchy() &&
           pointer().distanceText->gameObject().activeInHierarchy();
}

// The metres the distance label reads, or -1 when it reads otherwise.
int metresShown() {
    // The length check leaves at least one character before the unit, so "250 m" gives 250 and a
    // bare " m" gives -1.
    const std::string& text = pointer().distanceText->text;
    if (text.size() < 3 || text.substr(text.size() - 2) != " m") {
        return -1;
    }
    return std::stoi(text.substr(0, text.size() - 2));
}

// Brings the angle into -180 to 180, so a slight turn the other way, stored as 350, reads as -10
// and its absolute value can be compared.
float arrowTurn() {
    return std::remainder(pointer().arrow->transform().localEulerAngles().z, 360.0f);
}

const game::HillRoad& roadOf(int level) {
    return *game::HillWorldMap::inScene()->plan()->road(level);
}

class GoalPointerScene : public DrivingScene {};

TEST_F(GoalPointerScene, HubLevelsStartWithTheirRoadAheadAndThePointerOnIt) {
    for (int level = 11; level <= 16; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        // Varies the car along with the level: 11 takes vehicle 5, 13 takes 7 and 14 takes 1.
        ASSERT_TRUE(startLevel(level, 1 + level % 7));
        const engine::Transform& car = shownCar()->transform();
        const float facing = game::headingOf(car.forward());
        for (const game::RoadStation& s : game::sampleRoadCentreline(roadOf(level).points)) {
            // Stations come in order of distance, so the first one beyond 20 m ends the check.
            if (s.distance > 20.0f) {
                break;
            }
            // The remainder keeps the difference right across north: towards 5 and facing 350
            // gives -345, which becomes 15.
            const float towards = game::headingOf(s.position - car.position());
            EXPECT_LT(std::abs(std::remainder(towards - facing, 360.0f)), 20.0f) << s.distance;
        }
        EXPECT_FALSE(pointerShown()) << "not during the intro";
        game::GamePlay::instance->okObjective();
        frames(2);
        EXPECT_TRUE(pointerShown());
        EXPECT_LT(std::abs(arrowTurn()), 45.0f);
        const float length =
            game::measureRoad(game::sampleRoadCentreline(roadOf(level).points)).length;
        // The goal lies 8 m before the road's end, so the label counts down to there and not to
        // the last station.
        EXPECT_NEAR(metresShown(), length - 8.0f, 15.0f);
    }
}

TEST_F(GoalPointerScene, ReadsTheRoadLeftPointsBackWhenFacingAwayAndHidesAtTheGoal) {
    ASSERT_TRUE(startLevel(12, 3));
    game::GamePlay::instance->okObjective();
    const auto road = game::sampleRoadCentreline(roadOf(12).points);
    const float goal = road.back().distance - 8.0f;
    // Finds a station by dividing by the spacing, which relies on evenly spaced stations starting
    // at 0. With 4 m spacing, 600 m is station 150. Truncation can land short of the distance
    // asked for, so the station's real distance is returned for the comparison.
    auto placeAt = [&](float distance, float turn) {
        const game::RoadStation& s = road[static_cast<size_t>(distance / road[1].distance)];
        // Set through the body, a little above the road, so that physics and the visible car agree
        // on the new pose.
        shownCar()->getComponent<engine::Rigidbody>()->setPositionAndRotation(
            s.position + engine::Vector3(0.0f, 0.8f, 0.0f),
            engine::quatFromEuler({0.0f, game::headingOf(s.forward) + turn, 0.0f}));
        return s.distance;
    };

    const float at = placeAt(600.0f, 0.0f);
    frames(30);  // a reading comes within half a second
    EXPECT_NEAR(metresShown(), goal - at, 12.0f);
    EXPECT_LT(std::abs(arrowTurn()), 40.0f);

    placeAt(600.0f, 180.0f);
    frames(150);  // the driving view swings round behind the vehicle
    EXPECT_GT(std::abs(arrowTurn()), 140.0f) << "the way on lies behind the view";

    placeAt(goal - 30.0f, 0.0f);
    frames(30);
    EXPECT_LT(metresShown(), 40);
    EXPECT_TRUE(pointerShown());
    placeAt(goal, 0.0f);
    // The goal must have been reported before the pointer is expected to hide.
    ASSERT_GE(framesUntilLog("collided", 60), 0);
    frames(2);
    EXPECT_FALSE(pointerShown()) << "hidden once the goal is reached";
}

}  // namespace
