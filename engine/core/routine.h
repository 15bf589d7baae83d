/*
 * Defines the coroutine type that components run and the things it can wait for. Calling a routine
 * function only creates it, suspended; its body advances when the handle is resumed. Awaiting one
 * of the waits below stores a RoutineWait in the promise, where the code driving the handle can
 * read what must happen before the next resume. A Routine owns its coroutine frame until it is
 * moved from or release() is called.
 */
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/async_operation.h"

namespace engine {

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { None, Seconds, NextFrame, EndOfFrame, Operation };
    Kind kind = Kind::None;
    double until = 0.0;      // scaled game time, for Seconds
    int64_t afterFrame = 0;  // NextFrame resumes in a later frame than this one
    std::shared_ptr<AsyncOperation> operation;
};

// Lets the general await_transform reject shared pointers to operations, so they reach the
// overload that wraps them in a wait.
template <class T>
struct IsOperationHandle : std::false_type {};
template <class Op>
struct IsOperationHandle<std::shared_ptr<Op>> : std::is_base_of<AsyncOperation, Op> {};

// A C++20 coroutine owned by a component: `Routine Fade() { co_await waitSeconds(1); }`.
class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        // Staying suspended at the end keeps the promise, and so error, readable; the frame must
        // then be destroyed explicitly.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        // Kept in the promise, so resume() returns normally and the driver has to check error.
        void unhandled_exception() { error = std::current_exception(); }

        template <class Op>
        requires std::is_base_of_v<AsyncOperation, Op>
        auto await_transform(const std::shared_ptr<Op>& op);
        template <class Awaitable>
        requires(!IsOperationHandle<std::remove_cvref_t<Awaitable>>::value) Awaitable &&
            await_transform(Awaitable&& a) {
            return std::forward<Awaitable>(a);
        }
        std::exception_ptr error;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    // The caller takes over the frame and must destroy it.
    Handle release() { return std::exchange(handle_, {}); }

private:
    void reset() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    Handle handle_;
};

namespace detail {
int64_t currentFrame();
double currentScaledTime();

struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Suspends for this many seconds of scaled game time (a time scale of 0 holds it).
inline detail::WaitAwaiter waitSeconds(double seconds) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::Seconds;
    // The deadline is fixed when waitSeconds() is called: at scaled time 10, waitSeconds(1.5)
    // waits until 11.5.
    w.until = detail::currentScaledTime() + seconds;
    return {w};
}
inline detail::WaitAwaiter nextFrame() {
    RoutineWait w;
    w.kind = RoutineWait::Kind::NextFrame;
    w.afterFrame = detail::currentFrame();
    return {w};
}
// Resumes after the frame has rendered, before the settings commit and scene switch.
inline detail::WaitAwaiter endOfFrame() {
    RoutineWait w;
    w.kind = RoutineWait::Kind::EndOfFrame;
    return {w};
}

template <class Op>
requires std::is_base_of_v<AsyncOperation, Op>
auto Routine::promise_type::await_transform(const std::shared_ptr<Op>& op) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::Operation;
    // Sharing ownership keeps the operation alive while the routine waits on it.
    w.operation = op;
    return detail::WaitAwaiter{w};
}

}  // namespace engine
