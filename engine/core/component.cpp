/*
 * Passes destruction, enable changes, routines and delayed calls on to the current World, while
 * components keep their own flags and routine slots.
 */
#include "engine/core/component.h"

#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const {
    return gameObject_->transform();
}

void Component::destroyNow() {
    World::current().destroyComponentNow(*this);
}

Behaviour::~Behaviour() {
    if (listedIn_ != nullptr) {
        listedIn_->setListed(*this, false);
    }
}

void Behaviour::setEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    // With no world left, the flag still changes but nobody is told.
    if (World::exists()) {
        World::current().enabledChanged(*this);
    }
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && gameObject().activeInHierarchy();
}

Script::~Script() {
    for (auto& slot : routines_) {
        slot->stopped = true;
        // A routine can be running when its component dies, and destroying an executing
        // coroutine's frame is undefined behaviour, so that handle is left alone and only the
        // stopped mark is set.
        if (!slot->running && slot->handle) {
            slot->handle.destroy();
            slot->handle = {};
        }
    }
}

void Script::startRoutine(Routine routine) {
    World::current().startRoutine(*this, std::move(routine));
}

void Script::stopAllRoutines() {
    World::current().stopRoutines(*this);
}

size_t Script::routineCount() const {
    return routines_.size();
}

void invoke(Script* self, std::string_view operation, float delaySeconds) {
    World::current().scheduleInvoke(*self, operation, delaySeconds);
}

void Script::cancelInvoke() {
    World::current().cancelInvokes(*this);
}

}  // namespace engine
