#pragma once

namespace engine {

// Background work that routines can await and game code polls once per frame.
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    virtual bool isDone() const = 0;
    // 0 to 1; scene loads report 0.9 once ready to switch.
    virtual float progress() const = 0;
};

}  // namespace engine
