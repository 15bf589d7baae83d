#pragma once

#include <string>
#include <string_view>

#include "platform/clipboard.h"

namespace app {

// The share sheet's clipboard when a window is open: the desktop's own.
class DesktopClipboard : public platform::Clipboard {
public:
    void setText(std::string_view text) override;
    std::string text() const override;
};

}  // namespace app
