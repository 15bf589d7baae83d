/*
 * Checks a link, logs it and, in desktop mode, starts a separate program with the link as its
 * argument. open() returns as soon as the program has started; a detached thread then waits for it
 * to exit. A counter in the engine context, guarded by a mutex, tracks programs not yet reaped,
 * and waitForLaunched() sleeps on its condition variable until the count is zero.
 */
#include "platform/link_opener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/context.h"
#include "engine/core/log.h"

extern char** environ;

namespace platform {
namespace {

struct Launches {
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;
};

Launches& launches() {
    return engine::Context::current().state<Launches>();
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        const char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

void reapLater(pid_t pid) {
    {
        // Counted before the thread exists, so a waitForLaunched() right after open() cannot miss
        // this program.
        std::lock_guard lock(launches().mutex);
        ++launches().running;
    }
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt waitpid before the child exits; only that case is retried.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::lock_guard lock(launches().mutex);
        --launches().running;
        launches().done.notify_all();
    }).detach();
}

}  // namespace

bool isOpenableLink(std::string_view url) {
    for (char c : url) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast, UTF-8 text
        // would pass for control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return false;
        }
    }
    for (std::string_view scheme : {"http://", "https://", "market://"}) {
        if (startsWithNoCase(url, scheme)) {
            return url.size() > scheme.size();
        }
    }
    return false;
}

LinkOpener::LinkOpener(LinkMode mode, std::string program)
    : mode_(mode), program_(std::move(program)) {}

bool LinkOpener::open(std::string_view url) const {
    // A string_view need not end in a null character, which the argument list below requires.
    const std::string link(url);
    if (!isOpenableLink(url)) {
        engine::Log::engineError("refused to open link \"" + link +
                                 "\": only http, https and market links open");
        return false;
    }
    engine::Log::engineInfo("open link: " + link);
    if (mode_ == LinkMode::Headless) {
        return true;
    }
    std::vector<char*> argv{const_cast<char*>(program_.c_str()), const_cast<char*>(link.c_str()),
                            nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The opener starts with every signal unblocked, whatever this process blocks.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    // The error number is the return value, not errno, hence strerror(err) below.
    const int err = posix_spawnp(&pid, program_.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        engine::Log::engineError("cannot launch " + program_ + " for \"" + link +
                                 "\": " + std::strerror(err));
        return false;
    }
    reapLater(pid);
    return true;
}

void LinkOpener::install(LinkMode mode) {
    engine::Application::setUrlOpener(
        [opener = LinkOpener(mode)](std::string_view url) { opener.open(url); });
}

LinkMode LinkOpener::modeForThisRun() {
    if (engine::Application::platform() == engine::RuntimePlatform::Headless) {
        return LinkMode::Headless;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    const bool display =
        (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
    return display ? LinkMode::Desktop : LinkMode::Headless;
}

bool LinkOpener::waitForLaunched(std::chrono::milliseconds timeout) {
    std::unique_lock lock(launches().mutex);
    // Returns at once when nothing is running; on time-out the result is whatever the count says
    // at that moment.
    return launches().done.wait_for(lock, timeout, [] { return launches().running == 0; });
}

}  // namespace platform
