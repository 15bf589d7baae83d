#pragma once

#include <functional>

namespace engine {

// The one way another thread reaches game code: tasks run at the start of the next frame.
class MainThread {
public:
    static void post(std::function<void()> task);
    static size_t runPending();
    static bool isMainThread();
    // Called once by the engine on the thread that runs frames.
    static void bindToCurrentThread();
    static void clear();
};

}  // namespace engine
