#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace platform {

enum class LinkMode {
    Desktop,   // launch the desktop's opener
    Headless,  // log the link only
};

// Whether the game may open `url`: an http, https or market link with something after "//"
// and no control characters. Everything else (file:, javascript:, relative, empty) is refused.
bool isOpenableLink(std::string_view url);

// Opens store and web links for Application::openURL. On a desktop it launches `xdg-open URL`
// with posix_spawnp: the link is one argument and no shell sees it, so quotes, ';' or '$' in
// it stay text. The child is reaped on a thread of its own, so it never lingers as a zombie.
class LinkOpener {
public:
    explicit LinkOpener(LinkMode mode, std::string program = "xdg-open");

    // Logs "[engine] open link: URL" and, on a desktop, launches the program. A refused link is
    // an engine error naming it. False when refused or the program could not start.
    bool open(std::string_view url) const;

    // Routes Application::openURL through an opener of `mode`.
    static void install(LinkMode mode);
    // Headless for headless runs and where no display is reachable, else Desktop.
    static LinkMode modeForThisRun();
    // Waits until every launched program has exited and been reaped; false on time-out.
    static bool waitForLaunched(std::chrono::milliseconds timeout);

private:
    LinkMode mode_;
    std::string program_;
};

}  // namespace platform
