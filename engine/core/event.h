#pragma once

#include <algorithm>
#include <array>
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

    // Runs on a snapshot of the list, so handlers may change it or even destroy the event; a
    // few handlers (the usual case, raised every physics step) snapshot without allocating.
    void raise(Args... args) const {
        const size_t n = handlers_.size();
        if (n <= kInlineSnapshot) {
            std::array<std::shared_ptr<Entry>, kInlineSnapshot> snapshot;
            std::copy(handlers_.begin(), handlers_.end(), snapshot.begin());
            callAll(snapshot.data(), n, args...);
            return;
        }
        auto snapshot = handlers_;
        callAll(snapshot.data(), n, args...);
    }
    void operator()(Args... args) const { raise(args...); }

private:
    static constexpr size_t kInlineSnapshot = 4;
    struct Entry {
        Id id;
        Handler handler;
        bool live;
    };
    static void callAll(const std::shared_ptr<Entry>* entries, size_t n, Args... args) {
        for (size_t i = 0; i < n; ++i) {
            if (entries[i]->live) {
                entries[i]->handler(args...);
            }
        }
    }
    std::vector<std::shared_ptr<Entry>> handlers_;
    Id lastId_ = 0;
};

}  // namespace engine
