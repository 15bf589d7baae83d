/*
 * Keeps one process-wide pointer to the installed clipboard; while it is null, callers share an
 * in-process one built on first use.
 */
#include "platform/clipboard.h"

namespace platform {
namespace {
InProcessClipboard& inProcess() {
    static InProcessClipboard clipboard;
    return clipboard;
}
Clipboard*& installed() {
    static Clipboard* clipboard = nullptr;
    return clipboard;
}
}  // namespace

Clipboard& Clipboard::current() {
    return installed() != nullptr ? *installed() : inProcess();
}

void Clipboard::install(Clipboard* clipboard) {
    installed() = clipboard;
}

}  // namespace platform
