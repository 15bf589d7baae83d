#include "engine/ui/notice.h"

#include <algorithm>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace engine {
namespace {

// Takes its notice down when its time is up.
class NoticeTimer : public Script {
    ENGINE_COMPONENT(NoticeTimer)
public:
    float secondsLeft = 0.0f;

    void update() override {
        secondsLeft -= Time::unscaledDeltaTime();
        if (secondsLeft <= 0.0f) {
            destroy(&gameObject());
        }
    }
};

void removeShown() {
    std::vector<GameObject*> shown;
    World::current().visitAll(true, [&shown](GameObject& go) {
        if (go.getComponent<NoticeTimer>() != nullptr) {
            shown.push_back(&go);
        }
        return true;
    });
    for (GameObject* go : shown) {
        destroyImmediate(go);
    }
}

}  // namespace

Ref<GameObject> Notice::show(const std::string& text, float seconds) {
    removeShown();
    GameObject* root = GameObject::create(kObjectName);
    dontDestroyOnLoad(root);
    root->addComponent<Canvas>()->sortingOrder = kSortingOrder;
    root->addComponent<NoticeTimer>()->secondsLeft = seconds;

    // Low on the screen, clear of the banner at the top and above the driving controls' row; wide
    // enough for a whole sentence on one line.
    const float width =
        std::clamp(static_cast<float>(text.size()) * 15.0f + 60.0f, 760.0f, 1240.0f);
    GameObject* panel =
        createUiObject("Panel", *root, {0.5f, 0.3f}, {0.5f, 0.3f}, {0, 0}, {width, 64});
    auto* shade = panel->addComponent<Image>();
    shade->color = {0.0f, 0.0f, 0.0f, 0.75f};
    shade->raycastTarget = false;

    GameObject* line = createUiObject("Text", *panel, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* label = line->addComponent<Text>();
    label->text = text;
    label->fontSize = 30;
    label->color = {1, 1, 1, 1};
    label->alignment = TextAnchor::MiddleCenter;
    label->wrap = false;
    label->raycastTarget = false;
    return root;
}

}  // namespace engine
