#pragma once

#include <memory>
#include <string>

#include "engine/render/device/render_device.h"

namespace app {

// What draws the game: the SDL window, the headless EGL context with an offscreen screen, or the
// null device. Owns the context (or window) and the device; makes the device current.
class RenderBackend {
public:
    enum class Kind { Window, Headless, Null };

    // Tries a window when asked (opened full screen with `fullScreen`), else headless GL, as
    // `renderer` ("gl" or "null") allows. Null with `error` set when the asked-for GL cannot be
    // had.
    static std::unique_ptr<RenderBackend> create(bool window, bool fullScreen,
                                                 const std::string& renderer, int width, int height,
                                                 std::string* error);
    ~RenderBackend();

    Kind kind() const { return kind_; }
    engine::RenderDevice& device() { return *device_; }
    // Window events into the engine, before a frame.
    void pollEvents();
    // The background's wait: a window sleeps until an event comes or `timeoutMs` pass; headless
    // there is nothing to wait for.
    void waitEvents(int timeoutMs);
    bool canScreenshot() const { return kind_ != Kind::Null; }
    // A lost GL context, as a phone's system takes it from an app in the background: the device
    // goes with every GPU object it held, the context (or the null device) is made anew, and
    // assets upload again from their CPU sources when next drawn. False with `error` set when no
    // new context can be had; the game then goes on with nothing drawn.
    bool loseContext(std::string* error);

private:
    RenderBackend() = default;
    // A context the system took away, as its window reported it.
    void takeContextLoss();
    struct Parts;
    std::unique_ptr<Parts> parts_;
    engine::RenderDevice* device_ = nullptr;
    Kind kind_ = Kind::Null;
};

}  // namespace app
