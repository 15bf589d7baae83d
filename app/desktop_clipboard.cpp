/*
 * Forwards the clipboard interface to the system clipboard calls of the SDL window backend.
 */
#include "app/desktop_clipboard.h"

#include "engine/backend/sdl/sdl_window.h"

namespace app {

void DesktopClipboard::setText(std::string_view text) {
    engine::setSystemClipboardText(std::string(text));
}

std::string DesktopClipboard::text() const {
    return engine::systemClipboardText();
}

}  // namespace app
