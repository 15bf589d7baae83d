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

    template <class... A>
    decltype(auto) subscribe(A&&... a) const {
        return get().subscribe(std::forward<A>(a)...);
    }
    template <class... A>
    decltype(auto) unsubscribe(A&&... a) const {
        return get().unsubscribe(std::forward<A>(a)...);
    }
    template <class H>
    decltype(auto) operator+=(H&& h) const {
        return get() += std::forward<H>(h);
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
