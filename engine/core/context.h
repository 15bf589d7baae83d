#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

// Everything the running engine keeps between frames: the clock, the screen, the log, the scene
// manager, and each module's own state (render settings, cameras, physics settings, input...).
// An Engine owns one; calls made before any engine exists land in a standby context that the
// next engine takes over, so start-up settings carry into the game while a destroyed engine
// leaves nothing behind for the next one.
class Context {
public:
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The running engine's context, else the standby one.
    static Context& current() {
        Context* c = current_.load(std::memory_order_acquire);
        return c != nullptr ? *c : standby();
    }

    // The module state of type T in this context, default-made on first use and destroyed with
    // the context (last made first). Safe from any thread.
    template <class T>
    T& state() {
        const size_t id = slotOf<T>();
        if (Slot* s = slots_[id].load(std::memory_order_acquire)) {
            return static_cast<Held<T>*>(s)->value;
        }
        Slot* made =
            make(id, []() -> std::unique_ptr<Slot> { return std::make_unique<Held<T>>(); });
        return static_cast<Held<T>*>(made)->value;
    }

    // Engine's use: makes `next` current (or the standby when null), returning the one before.
    static Context* makeCurrent(Context* next);
    // Hands over the standby context (made fresh when there is none), leaving none behind.
    static std::unique_ptr<Context> takeStandby();

private:
    struct Slot {
        virtual ~Slot() = default;
    };
    template <class T>
    struct Held final : Slot {
        T value{};
    };

    static constexpr size_t kMaxSlots = 64;

    template <class T>
    static size_t slotOf() {
        static const size_t id = nextSlot();
        return id;
    }
    static size_t nextSlot();
    static Context& standby();
    Slot* make(size_t id, std::unique_ptr<Slot> (*create)());

    std::array<std::atomic<Slot*>, kMaxSlots> slots_{};
    std::mutex making_;
    // Owns the slots in the order they were made.
    std::vector<std::unique_ptr<Slot>> made_;

    static inline std::atomic<Context*> current_{nullptr};
};

}  // namespace engine
