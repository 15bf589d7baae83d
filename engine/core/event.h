#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

// A multicast event: handlers run in subscription order; subscribing or unsubscribing during a
// raise is safe (a handler removed mid-raise is not called, one added waits for the next raise).
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Id = int;

    Id subscribe(Handler h) {
        Id id = ++lastId_;
        handlers_.push_back(std::make_shared<Entry>(Entry{id, std::move(h), true}));
        return id;
    }
    Event& operator+=(Handler h) {
        subscribe(std::move(h));
        return *this;
    }
    void unsubscribe(Id id) {
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->live = false;
                handlers_.erase(it);
                return;
            }
        }
    }
    void clear() {
        for (auto& e : handlers_) {
            e->live = false;
        }
        handlers_.clear();
    }
    size_t size() const { return handlers_.size(); }
    bool empty() const { return handlers_.empty(); }

    void raise(Args... args) const {
        auto snapshot = handlers_;
        for (const auto& e : snapshot) {
            if (e->live) {
                e->handler(args...);
            }
        }
    }
    void operator()(Args... args) const { raise(args...); }

private:
    struct Entry {
        Id id;
        Handler handler;
        bool live;
    };
    std::vector<std::shared_ptr<Entry>> handlers_;
    Id lastId_ = 0;
};

}  // namespace engine
