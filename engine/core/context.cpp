#include "engine/core/context.h"

#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {
// Guarded by the mutex below; never freed at exit, so late destructors of other statics can
// still reach a context.
std::mutex standbyMutex;
Context* standbyContext = nullptr;
}  // namespace

Context::Context() = default;

Context::~Context() {
    // Later state may refer to earlier state (a camera list to the render settings), so it goes
    // first.
    while (!made_.empty()) {
        std::unique_ptr<Slot> last = std::move(made_.back());
        made_.pop_back();
        for (auto& s : slots_) {
            if (s.load(std::memory_order_relaxed) == last.get()) {
                s.store(nullptr, std::memory_order_release);
            }
        }
        last.reset();
    }
}

size_t Context::nextSlot() {
    static std::atomic<size_t> next{0};
    const size_t id = next.fetch_add(1);
    if (id >= kMaxSlots) {
        std::fputs("engine context: too many kinds of module state\n", stderr);
        std::abort();
    }
    return id;
}

Context::Slot* Context::make(size_t id, std::unique_ptr<Slot> (*create)()) {
    std::lock_guard lock(making_);
    if (Slot* s = slots_[id].load(std::memory_order_acquire)) {
        return s;
    }
    made_.push_back(create());
    Slot* s = made_.back().get();
    slots_[id].store(s, std::memory_order_release);
    return s;
}

Context& Context::standby() {
    std::lock_guard lock(standbyMutex);
    if (standbyContext == nullptr) {
        standbyContext = new Context();
    }
    return *standbyContext;
}

Context* Context::makeCurrent(Context* next) {
    return current_.exchange(next, std::memory_order_acq_rel);
}

std::unique_ptr<Context> Context::takeStandby() {
    std::lock_guard lock(standbyMutex);
    std::unique_ptr<Context> taken(standbyContext != nullptr ? standbyContext : new Context());
    standbyContext = nullptr;
    return taken;
}

}  // namespace engine
