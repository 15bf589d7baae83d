/*
 * Gives each Object its id and its shared link, and routes destruction: destroy() marks the object
 * and queues it in the current World, while destroyImmediate() goes straight to destroyNow().
 */
#include "engine/core/object.h"

#include <atomic>

#include "engine/core/world.h"

namespace engine {
namespace {
std::atomic<int> nextInstanceId{1};
}

Object::Object(std::string name)
    : instanceId_(nextInstanceId.fetch_add(1)),
      name_(std::move(name)),
      link_(std::make_shared<ObjectLink>()) {
    link_->target = this;
}

Object::~Object() {
    // Refs keep the link alive after the object, and its null target makes their get() return
    // null.
    link_->target = nullptr;
}

void destroy(Object* obj) {
    if (obj == nullptr || obj->refusesDestroy() || obj->destroyRequested_) {
        return;
    }
    obj->destroyRequested_ = true;
    World::current().queueDestroy(obj);
}

void destroyImmediate(Object* obj) {
    if (obj == nullptr || obj->refusesDestroy()) {
        return;
    }
    obj->destroyRequested_ = true;
    obj->destroyNow();
}

}  // namespace engine
