// The audio output on SDL; the header stays SDL-free.
#include "engine/backend/sdl/sdl_audio_output.h"

#include <SDL.h>

#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"

namespace engine {
namespace {

// Past this much queued sound a frame's mix is dropped, so a run faster than real time (a fixed
// step with the dummy driver) never piles up memory or latency.
constexpr Uint32 kMaxQueuedSeconds = 1;

// A push-mode SDL device fed with SDL_QueueAudio from the main thread: no callback, no locks.
class SdlAudioOutput : public AudioOutput {
public:
    SdlAudioOutput(SDL_AudioDeviceID device, bool ownsDriver, const char* driver)
        : device_(device), ownsDriver_(ownsDriver), driver_(driver != nullptr ? driver : "sdl") {
        SDL_PauseAudioDevice(device_, 0);
    }
    ~SdlAudioOutput() override {
        SDL_CloseAudioDevice(device_);
        if (ownsDriver_) {
            SDL_AudioQuit();
        } else {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    void submit(std::span<const float> stereoFrames) override {
        const Uint32 bytes = static_cast<Uint32>(stereoFrames.size_bytes());
        const Uint32 cap = kMaxQueuedSeconds * AudioClip::kSampleRate * 2 * sizeof(float);
        if (bytes == 0 || SDL_GetQueuedAudioSize(device_) + bytes > cap) {
            return;
        }
        if (SDL_QueueAudio(device_, stereoFrames.data(), bytes) != 0 && !warned_) {
            warned_ = true;
            Log::engineWarning(std::string("audio queue failed: ") + SDL_GetError());
        }
    }
    void setPaused(bool paused) override {
        SDL_PauseAudioDevice(device_, paused ? 1 : 0);
        // A second of the old mix would play stale over whatever comes back.
        if (paused) {
            SDL_ClearQueuedAudio(device_);
        }
    }
    const char* driverName() const override { return driver_.c_str(); }

private:
    SDL_AudioDeviceID device_;
    bool ownsDriver_;
    std::string driver_;
    bool warned_ = false;
};

}  // namespace

std::unique_ptr<AudioOutput> openSdlAudioOutput(bool headless) {
    const bool ok = headless ? SDL_AudioInit("dummy") == 0 : SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!ok) {
        Log::engineWarning(std::string("no audio driver (") + SDL_GetError() + "); sound is off");
        return std::make_unique<SilentAudioOutput>();
    }
    SDL_AudioSpec want{};
    want.freq = AudioClip::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = nullptr;
    SDL_AudioSpec have{};
    // SDL converts to whatever the hardware takes, so the mix always sees this format.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        Log::engineWarning(std::string("no audio device (") + SDL_GetError() + "); sound is off");
        if (headless) {
            SDL_AudioQuit();
        } else {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        return std::make_unique<SilentAudioOutput>();
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    Log::engineInfo(std::string("audio device open (") + (driver != nullptr ? driver : "?") + ")");
    return std::make_unique<SdlAudioOutput>(device, headless, driver);
}

}  // namespace engine
