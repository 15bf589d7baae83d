/*
 * Keeps a mutex-guarded task list and an owning thread id in the current Context, so each engine
 * has its own. post() appends from whichever thread calls it, and runPending() takes the whole
 * list and runs it in posting order on its caller.
 */
#include "engine/core/main_thread.h"

#include "engine/core/context.h"

#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {
struct Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> tasks;
    std::thread::id owner = std::this_thread::get_id();
};
Queue& queue() {
    return Context::current().state<Queue>();
}
}  // namespace

void MainThread::post(std::function<void()> task) {
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    q.tasks.push_back(std::move(task));
}

size_t MainThread::runPending() {
    Queue& q = queue();
    std::vector<std::function<void()>> tasks;
    {
        // The lock covers the swap alone, so a task can call post() without deadlock; what it
        // posts waits for the next runPending().
        std::lock_guard lock(q.mutex);
        tasks.swap(q.tasks);
    }
    for (auto& t : tasks) {
        try {
            t();
        } catch (const std::exception& e) {
            Log::engineError(std::string("main-thread task failed: ") + e.what());
        }
    }
    return tasks.size();
}

bool MainThread::isMainThread() {
    return std::this_thread::get_id() == queue().owner;
}

void MainThread::bindToCurrentThread() {
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    q.owner = std::this_thread::get_id();
}

void MainThread::clear() {
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    q.tasks.clear();
}

}  // namespace engine
