#pragma once

#include <string>
#include <string_view>

namespace platform {

// Text the player can paste elsewhere. A window back end installs the system's clipboard;
// without one (headless, no display) an in-process clipboard holds the text.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(std::string_view text) = 0;
    virtual std::string text() const = 0;

    static Clipboard& current();
    // Null puts the in-process clipboard back. The caller keeps `clipboard` alive while set.
    static void install(Clipboard* clipboard);
};

// A clipboard that lives and dies with the process.
class InProcessClipboard : public Clipboard {
public:
    void setText(std::string_view text) override { text_ = std::string(text); }
    std::string text() const override { return text_; }

private:
    std::string text_;
};

}  // namespace platform
