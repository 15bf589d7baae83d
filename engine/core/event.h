#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
// One handler in an event's list, shared by the list, a raise's snapshot and its Subscription.
class Subscribed {
public:
    virtual ~Subscribed() = default;
    // Takes the handler out of its event's list, if the event still exists.
    virtual void cancel() = 0;
    virtual bool attached() const = 0;
};
}  // namespace detail

// The right to have a handler called: destroying or resetting it takes the handler off its
// event. Outliving the event is fine (it then does nothing), and so is ending it from inside a
// raise of that same event.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<detail::Subscribed> entry) : entry_(std::move(entry)) {}
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            entry_ = std::move(other.entry_);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (entry_) {
            std::shared_ptr<detail::Subscribed> entry = std::move(entry_);
            entry->cancel();
        }
    }
    // Whether the handler is still on a live event.
    bool active() const { return entry_ && entry_->attached(); }
    explicit operator bool() const { return active(); }

private:
    std::shared_ptr<detail::Subscribed> entry_;
};

// A multicast event: handlers run in subscription order; subscribing or unsubscribing during a
// raise is safe (a handler removed mid-raise is not called, one added waits for the next raise).
// Events stay where they were made (handles point back at them), so they neither copy nor move.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event() { clear(); }

    // The handler runs until the returned handle is destroyed or reset.
    [[nodiscard]] Subscription subscribe(Handler h) { return Subscription(add(std::move(h))); }
    // For a handler that lives as long as the event itself: an event owned by the subscriber,
    // or a process-wide hook installed once.
    void subscribeForever(Handler h) { add(std::move(h)); }

    // Drops every handler; their handles then do nothing.
    void clear() {
        auto handlers = std::move(handlers_);
        handlers_.clear();
        for (auto& e : handlers) {
            e->detach();
        }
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

    class Entry final : public detail::Subscribed {
    public:
        Entry(Event* owner, Handler h) : owner_(owner), handler(std::move(h)) {}
        void cancel() override {
            if (Event* owner = owner_) {
                detach();
                std::erase_if(owner->handlers_, [this](const auto& e) { return e.get() == this; });
            }
        }
        bool attached() const override { return owner_ != nullptr; }
        void detach() { owner_ = nullptr; }

        Event* owner_;
        Handler handler;
    };

    std::shared_ptr<Entry> add(Handler h) {
        handlers_.push_back(std::make_shared<Entry>(this, std::move(h)));
        return handlers_.back();
    }
    static void callAll(const std::shared_ptr<Entry>* entries, size_t n, Args... args) {
        for (size_t i = 0; i < n; ++i) {
            if (entries[i]->attached()) {
                entries[i]->handler(args...);
            }
        }
    }
    std::vector<std::shared_ptr<Entry>> handlers_;
};

}  // namespace engine
