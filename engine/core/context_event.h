#pragma once

#include <utility>

#include "engine/core/context.h"
#include "engine/core/event.h"

namespace engine {

// A class-wide event (`Camera::onPreRender`) whose handlers live in the current engine's context,
// so they end with the engine. Reads like the Event it stands for. `Owner` tells apart two events
// of the same signature.
template <class Owner, int N, class... Args>
class ContextEvent {
public:
    Event<Args...>& get() const { return Context::current().state<Held>().event; }

    template <class H>
    [[nodiscard]] Subscription subscribe(H&& h) const {
        return get().subscribe(std::forward<H>(h));
    }
    template <class H>
    void subscribeForever(H&& h) const {
        get().subscribeForever(std::forward<H>(h));
    }
    void clear() const { get().clear(); }
    auto size() const { return get().size(); }
    bool empty() const { return get().empty(); }
    template <class... A>
    void raise(A&&... a) const {
        get().raise(std::forward<A>(a)...);
    }
    template <class... A>
    void operator()(A&&... a) const {
        get().raise(std::forward<A>(a)...);
    }

private:
    struct Held {
        Event<Args...> event;
    };
};

}  // namespace engine
