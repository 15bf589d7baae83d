#include "engine/core/scene.h"

#include "engine/core/game_object.h"

namespace engine {

Scene::~Scene() {
    // Children before parents, so no transform outlives its parent's bookkeeping.
    std::vector<GameObject*> order;
    for (GameObject* root : roots_) {
        root->visitSubtree(true, [&](GameObject& go) {
            order.push_back(&go);
            return true;
        });
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        owned_.erase(*it);
    }
    owned_.clear();
}

}  // namespace engine
