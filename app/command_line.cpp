/*
 * Turns the argument list into a CommandLine, or into a message saying what is wrong. Plain
 * switches are set directly in the parsing loop, while options that take a value go through a
 * table of setters, each of which checks its text and stores it. A setter returns an empty string
 * on success, and the first message that is not empty ends the parse.
 */
#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace app {
namespace {

// Accepts the text only if all of it is one number: "12px" stops at the p and fails, as do empty
// text and values too large for T. from_chars also refuses leading spaces and a plus sign. `out`
// may already be written when trailing text makes this return false, so callers parse into a local
// first.
template <class T>
bool parseNumber(const std::string& text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::string usageText() {
    return "usage: slopester [--headless] [--width W --height H] [--frames N] [--fixed-dt S]\n"
           "                 [--data-dir DIR] [--script FILE] [--screenshot-dir DIR] [--log FILE]\n"
           "                 [--scene NAME] [--ads FILE] [--render gl|null] [--fullscreen]\n"
           "                 [--help] [--version]\n"
           "\n"
           "  --headless          run offscreen (the default where no display is reachable)\n"
           "  --width, --height   screen size in pixels (default 1280 x 720)\n"
           "  --frames N          stop after N frames\n"
           "  --fixed-dt S        seconds each frame advances (headless default 1/60); like a\n"
           "                      real frame, a step above 0.25 plays as 0.25\n"
           "  --data-dir DIR      where the save data lives (default $XDG_DATA_HOME/slopester)\n"
           "  --script FILE       play a script of actions and expectations\n"
           "  --screenshot-dir D  where script screenshots are written\n"
           "  --log FILE          also write the log to FILE (frame, level, text per line)\n"
           "  --scene NAME        start in this scene of the build instead of the first\n"
           "  --ads FILE          advertising simulation settings\n"
           "  --render gl|null    draw with OpenGL ES, or run every frame step without the GPU\n"
           "  --fullscreen        open the window full screen (F11 switches on a desktop)\n"
           "Exit status: 0 normal quit, 1 a failed script expectation, 2 bad arguments or input.\n";
}

// On an error the options hold whatever was set before it, so check `error` before using them.
// --help and --version only set flags; later arguments are still checked.
CommandLineResult parseCommandLine(const std::vector<std::string>& args) {
    CommandLineResult r;
    // The setters below keep references into this object, so it has to stay in place for as long
    // as the table is used.
    CommandLine& o = r.options;
    using Setter = std::function<std::string(const std::string&)>;
    // Builds a setter for one field. The flag name is passed again so that the message can name
    // it, and the target is captured by reference so that the setter writes the option itself.
    auto positiveInt = [](std::optional<int>& target, const char* flag) {
        return [&target, flag](const std::string& v) -> std::string {
            int n = 0;
            if (!parseNumber(v, n) || n <= 0 || n > 16384) {
                return std::string(flag) + " takes a whole number from 1 to 16384, not \"" + v +
                       "\"";
            }
            target = n;
            return {};
        };
    };
    auto text = [](std::string& target, const char* flag) {
        return [&target, flag](const std::string& v) -> std::string {
            if (v.empty()) {
                return std::string(flag) + " needs a value";
            }
            target = v;
            return {};
        };
    };
    const std::map<std::string, Setter> withValue = {
        {"--width", positiveInt(o.width, "--width")},
        {"--height", positiveInt(o.height, "--height")},
        {"--frames",
         [&o](const std::string& v) -> std::string {
             int64_t n = 0;
             // Zero is allowed here, unlike for the width and height.
             if (!parseNumber(v, n) || n < 0) {
                 return "--frames takes a whole number of frames, not \"" + v + "\"";
             }
             o.frames = n;
             return {};
         }},
        {"--fixed-dt",
         [&o](const std::string& v) -> std::string {
             double s = 0;
             // from_chars reads "nan" and "inf" as numbers, and NaN passes both range comparisons
             // because each is false for it, so the finite check is needed. Values from above 0.25
             // up to 1 are accepted, though the usage text says they play as 0.25.
             if (!parseNumber(v, s) || !std::isfinite(s) || s <= 0 || s > 1) {
                 return "--fixed-dt takes seconds above 0 and at most 1, not \"" + v + "\"";
             }
             o.fixedDt = s;
             return {};
         }},
        {"--data-dir", text(o.dataDir, "--data-dir")},
        {"--script", text(o.script, "--script")},
        {"--screenshot-dir", text(o.screenshotDir, "--screenshot-dir")},
        {"--log", text(o.logFile, "--log")},
        {"--scene", text(o.scene, "--scene")},
        {"--ads", text(o.adsFile, "--ads")},
        {"--render",
         [&o](const std::string& v) -> std::string {
             if (v != "gl" && v != "null") {
                 return "--render takes gl or null, not \"" + v + "\"";
             }
             o.render = v;
             return {};
         }},
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            // The table is searched after the plain switches, so an argument found in neither
            // falls through to the unknown option error.
            o.version = true;
        } else if (auto it = withValue.find(a); it != withValue.end()) {
            if (i + 1 >= args.size()) {
                r.error = a + " needs a value";
                return r;
            }
            // Moves on to the next argument and uses it as the value whatever it looks like:
            // "--log --headless" logs to a file named "--headless" and does not set headless. A
            // repeated option keeps its last value.
            r.error = it->second(args[++i]);
            if (!r.error.empty()) {
                return r;
            }
        } else {
            r.error = "unknown option \"" + a + "\"";
            return r;
        }
    }
    // Checked after the loop because the two may come in either order, with other options between
    // them.
    if (o.width.has_value() != o.height.has_value()) {
        r.error = "--width and --height go together";
    }
    return r;
}

}  // namespace app
