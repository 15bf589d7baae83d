#pragma once

#include <memory>
#include <string>

namespace engine {

// An OpenGL ES 3.0 context with no window, current on the creating thread while it lives.
// Rendering goes into framebuffer objects (the GL device's offscreen screen).
class HeadlessContext {
public:
    // Null with `error` set when no EGL display or ES 3.0 context can be had.
    static std::unique_ptr<HeadlessContext> create(std::string* error);
    ~HeadlessContext();
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

    bool makeCurrent();
    // "EGL 1.5 surfaceless (Mesa Project)", or "default display" when surfaceless is missing.
    const std::string& description() const { return description_; }

private:
    struct Impl;
    explicit HeadlessContext(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    std::string description_;
};

}  // namespace engine
