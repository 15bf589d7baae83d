/*
 * Plays a parsed script against the live engine, one stretch before each frame. beforeFrame first
 * ends the presses that the previous call began, then feeds actions to run until frames or a wait
 * are pending, the script ends or an action stops it. run queues input, calls into the game and
 * writes settings, and leaves the kinds it has no case for to expect, which compares engine state
 * with the script's values. Both return false to stop, with status_ already set, and error and
 * fail also fill message_. The first stop is final.
 */
#include "app/script_player.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "app/object_names.h"
#include "engine/core/application.h"
#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/store/settings_store.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_frame.h"

namespace app {
namespace {

using Kind = ScriptAction::Kind;

// A wait ends in the frame whose time reaches it, despite rounding in summed frame times.
constexpr double kTimeTolerance = 1e-6;

std::string inQuotes(const std::string& s) {
    return "\"" + s + "\"";
}

// An expected field value as written: JSON where it reads as JSON (numbers, true, null), else text.
nlohmann::json expectedValue(const std::string& text) {
    try {
        nlohmann::json j = nlohmann::json::parse(text);
        // Arrays and objects stay text as written, so that sameValue can compare them with the
        // found value's dump; text that is no JSON at all, such as Level 3, throws and ends up
        // there too.
        if (j.is_primitive()) {
            return j;
        }
    } catch (const nlohmann::json::exception&) {
    }
    return text;
}

std::string pointText(engine::Vector2 p) {
    return "(" + std::to_string(std::lround(p.x)) + ", " + std::to_string(std::lround(p.y)) + ")";
}

bool sameValue(const nlohmann::json& expected, const nlohmann::json& found) {
    if (expected.is_number() && found.is_number()) {
        const double e = expected.get<double>();
        const double f = found.get<double>();
        // The margin is relative above 1 and absolute below: an expected 2000 is met by anything
        // within 0.2, an expected 0.5 by anything within 0.0001.
        return std::abs(e - f) <= 1e-4 * std::max(1.0, std::abs(e));
    }
    if (expected.is_string() && !found.is_string()) {
        // dump writes JSON without blanks, so [1,2] in the script matches an array of 1 and 2,
        // while [1, 2] does not.
        return expected.get<std::string>() == found.dump();
    }
    return expected == found;
}

// A player's input, a call into the game or a picture: none reaches an app in the background.
bool reachesTheGame(Kind kind) {
    switch (kind) {
        case Kind::Click:
        case Kind::KeyDown:
        case Kind::KeyUp:
        case Kind::KeyPress:
        case Kind::PointerDown:
        case Kind::PointerUp:
        case Kind::TouchBegin:
        case Kind::TouchMove:
        case Kind::TouchEnd:
        case Kind::Call:
        case Kind::Screenshot:
            return true;
        // Waits, settings, expectations and Foreground still run in the background, or a script
        // could not test that state or leave it. A new kind lands here unless it is listed above.
        default:
            return false;
    }
}

}  // namespace

ScriptPlayer::ScriptPlayer(Script script, std::filesystem::path screenshotDir,
                           ScreenshotFn screenshot, LoseContextFn loseContext)
    : script_(std::move(script)),
      screenshotDir_(std::move(screenshotDir)),
      screenshot_(std::move(screenshot)),
      loseContext_(std::move(loseContext)) {
    // The log keeps only its latest entries, so what the script will ask about is counted from
    // the start of the run.
    for (const ScriptAction& a : script_.actions) {
        // The loop reads script_, since the parameter has been moved from. expect later asks
        // Log::count for the same text.
        if (a.kind == ScriptAction::Kind::ExpectLog) {
            engine::Log::watch(a.text);
        }
    }
}

int ScriptPlayer::exitCode() const {
    switch (status_) {
        case Status::ExpectationFailed:
            return 1;
        case Status::Error:
            return 2;
        // A script still running also gives 0, so ask only once beforeFrame has returned another
        // status.
        default:
            return 0;
    }
}

void ScriptPlayer::passInBackground(double seconds) {
    backgroundSeconds_ += seconds;
}

// Wait deadlines are kept on this clock. A wait of 5 begun at 10 is due at 15, which 2 seconds of
// frames and 3 in the background reach together.
double ScriptPlayer::clock() const {
    return engine::Time::unscaledTimeAsDouble() + backgroundSeconds_;
}

ScriptPlayer::Status ScriptPlayer::beforeFrame() {
    if (status_ != Status::Running) {
        return status_;
    }
    // Presses made by the previous frame's actions end now, one frame after they began.
    for (const auto& key : releaseKeys_) {
        if (auto k = engine::keyFromName(key)) {
            engine::Input::queueKey(*k, false);
        }
    }
    // Emptied before the loop below, as actions run in this call may add keys that must stay down
    // until the next one.
    releaseKeys_.clear();
    if (releasePointerAt_) {
        engine::Input::queueMouseButton(0, false, *releasePointerAt_);
        releasePointerAt_.reset();
    }
    while (status_ == Status::Running) {
        // Each call uses up one frame. A count of 2 set in this call drops to 1 and returns, the
        // next call makes it 0 and returns, and the third goes on, so exactly two frames run
        // between; 0 lets none pass.
        if (framesLeft_ > 0) {
            --framesLeft_;
            return status_;
        }
        if (waitUntil_ >= 0.0) {
            if (clock() + kTimeTolerance < waitUntil_) {
                return status_;
            }
            // Cleared without returning, so the actions after the wait run before this same frame.
            waitUntil_ = -1.0;
        }
        // Reached only when no frames or wait are left, so a wait on the last line is played out
        // before the script counts as finished.
        if (next_ >= script_.actions.size()) {
            status_ = Status::Finished;
            break;
        }
        // next_ moves on before the action runs, so no action is run twice.
        const ScriptAction& a = script_.actions[next_++];
        // Success loops straight on, so several actions can take effect before one frame; after
        // false, status_ says why.
        if (!run(a)) {
            break;
        }
    }
    return status_;
}

// Stops the script because an action could not be carried out, which exits with 2.
bool ScriptPlayer::error(const ScriptAction& a, const std::string& what) {
    message_ = "line " + std::to_string(a.line) + ": " + what + ": " + a.source;
    engine::Log::error("[script] " + message_);
    status_ = Status::Error;
    return false;
}

// Stops the script because the game is not as expected, which exits with 1. Placed after ||, it
// builds its message only on a mismatch.
bool ScriptPlayer::fail(const ScriptAction& a, const std::string& expected,
                        const std::string& found) {
    message_ = "line " + std::to_string(a.line) + ": " + a.source + ": expected " + expected +
               ", found " + found;
    engine::Log::error("[script] " + message_);
    status_ = Status::ExpectationFailed;
    return false;
}

bool ScriptPlayer::run(const ScriptAction& a) {
    if (engine::Lifecycle::inBackground() && reachesTheGame(a.kind)) {
        return error(a, "the app is in the background");
    }
    switch (a.kind) {
        case Kind::Wait:
            waitUntil_ = clock() + a.number;
            return true;
        case Kind::Frames:
            framesLeft_ = a.count;
            return true;
        case Kind::Click: {
            // A player's tap: press at the control's centre in one frame, release in the next;
            // the script goes on once both frames have run.
            NamedObject n = findNamedObject(a.target);
            if (n.object == nullptr) {
                return error(a, n.error);
            }
            const std::string path = engine::objectPath(*n.object);
            engine::Selectable* control = nullptr;
            const std::string problem = engine::uiControlProblem(*n.object, &control);
            if (control == nullptr) {
                return error(
                    a, inQuotes(path) + " is not an active, interactable control: " + problem);
            }
            const engine::Vector2 centre = *engine::uiScreenCenter(*n.object);
            engine::GameObject* hit = engine::uiRaycast(centre);
            // The object hit need not be the named one, so what counts is which control would take
            // a press there. A covered control is a failed expectation, unlike a missing or
            // inactive one, which is a script error.
            if (hit == nullptr || engine::uiPressTarget(*hit) != control) {
                return fail(a, "a press on " + inQuotes(path) + " at " + pointText(centre),
                            hit == nullptr ? std::string("nothing there that takes presses")
                                           : inQuotes(engine::objectPath(*hit)) + " covering it");
            }
            // The press belongs to the coming frame. The next beforeFrame queues the release and
            // uses up the second frame, and the call after that takes up the script again.
            engine::Input::queueMouseButton(0, true, centre);
            releasePointerAt_ = centre;
            framesLeft_ = 2;
            return true;
        }
        case Kind::KeyDown:
        case Kind::KeyUp:
        case Kind::KeyPress: {
            auto key = engine::keyFromName(a.text);
            if (!key) {
                return error(a, "unknown key " + inQuotes(a.text));
            }
            engine::Input::queueKey(*key, a.kind != Kind::KeyUp);
            if (a.kind == Kind::KeyPress) {
                // Released by the next beforeFrame. No frame is asked for, so actions that follow
                // can share the frame of the press. KeyDown leaves no entry here.
                releaseKeys_.push_back(a.text);
            }
            return true;
        }
        case Kind::PointerDown:
        case Kind::PointerUp:
            engine::Input::queueMouseButton(0, a.kind == Kind::PointerDown,
                                            {static_cast<float>(a.x), static_cast<float>(a.y)});
            return true;
        case Kind::TouchBegin:
        case Kind::TouchMove:
        case Kind::TouchEnd: {
            const engine::TouchPhase phase = a.kind == Kind::TouchBegin ? engine::TouchPhase::Began
                                             : a.kind == Kind::TouchMove
                                                 ? engine::TouchPhase::Moved
                                                 : engine::TouchPhase::Ended;
            engine::Input::queueTouch(a.id, phase,
                                      {static_cast<float>(a.x), static_cast<float>(a.y)});
            return true;
        }
        case Kind::Call: {
            const size_t dot = a.target.find('.');
            const std::string type = a.target.substr(0, dot);
            const std::string op = a.target.substr(dot + 1);
            engine::Component* c = firstLiveComponent(type);
            if (c == nullptr) {
                return error(a, "no live " + type);
            }
            engine::OpArg arg;
            if (a.argument) {
                arg = *a.argument;
            }
            std::string why;
            if (!engine::callOp(*c, op, arg, &why)) {
                return error(a, why);
            }
            return true;
        }
        case Kind::SetInt:
            // The cast cuts off a fraction, 3.7 becoming 3, and ExpectInt casts in the same way,
            // so both see the same integer.
            engine::Settings::setInt(a.target, static_cast<int>(a.number));
            return true;
        case Kind::SetString:
            engine::Settings::setString(a.target, a.text);
            return true;
        case Kind::Screenshot: {
            if (!screenshot_) {
                return error(a, "screenshots need the gl renderer");
            }
            std::string why;
            std::error_code ec;
            std::filesystem::create_directories(screenshotDir_, ec);
            if (!screenshot_(screenshotDir_ / a.target, &why)) {
                return error(a, why);
            }
            return true;
        }
        case Kind::Background:
            engine::Lifecycle::enterBackground();
            return true;
        case Kind::Foreground:
            engine::Lifecycle::enterForeground();
            return true;
        case Kind::LoseContext: {
            // Allowed in the background too: that is where a phone takes the context away.
            if (!loseContext_) {
                return error(a, "no render backend to lose the context of");
            }
            std::string why;
            if (!loseContext_(&why)) {
                return error(a, why);
            }
            return true;
        }
        case Kind::Quit:
            // Stops without error or fail, so message_ stays empty and the exit code is 0.
            status_ = Status::Quit;
            return false;
        default:
            // A kind without a case in either switch ends in expect's default as a script error.
            return expect(a);
    }
}

// A missing object, label, component or field is a script error; a value that differs, or a
// settings key that is not there, is a failed expectation.
bool ScriptPlayer::expect(const ScriptAction& a) {
    switch (a.kind) {
        case Kind::ExpectScene: {
            const std::string& name = engine::SceneManager::activeScene().name();
            return name == a.target ||
                   fail(a, "scene " + inQuotes(a.target), "scene " + inQuotes(name));
        }
        case Kind::ExpectActive: {
            NamedObject n = findNamedObject(a.target);
            if (n.object == nullptr) {
                return error(a, n.error);
            }
            const bool active = n.object->activeInHierarchy();
            return active == a.flag ||
                   fail(a, a.flag ? "active" : "inactive", active ? "active" : "inactive");
        }
        case Kind::ExpectText: {
            NamedObject n = findNamedObject(a.target);
            if (n.object == nullptr) {
                return error(a, n.error);
            }
            auto* text = n.object->getComponent<engine::Text>();
            if (text == nullptr) {
                return error(a, inQuotes(n.object->name()) + " has no text label");
            }
            return text->text == a.text || fail(a, inQuotes(a.text), inQuotes(text->text));
        }
        case Kind::ExpectField: {
            auto m = parseMemberName(a.target);
            engine::Component* c = firstLiveComponent(m->type);
            if (c == nullptr) {
                return error(a, "no live " + m->type);
            }
            auto value = engine::getField(*c, m->member);
            if (!value) {
                return error(a, m->type + " has no field " + m->member);
            }
            const nlohmann::json expected = expectedValue(a.text);
            return sameValue(expected, *value) || fail(a, expected.dump(), value->dump());
        }
        case Kind::ExpectInt: {
            const int expected = static_cast<int>(a.number);
            if (!engine::Settings::hasKey(a.target)) {
                return fail(a, std::to_string(expected), "no value");
            }
            // The fallback is picked to differ from the expected value, 1 for an expected 0 and 0
            // for anything else, so a fallback can never pass as a match.
            const int found = engine::Settings::getInt(a.target, expected == 0 ? 1 : 0);
            return found == expected || fail(a, std::to_string(expected), std::to_string(found));
        }
        case Kind::ExpectString: {
            if (!engine::Settings::hasKey(a.target)) {
                return fail(a, inQuotes(a.text), "no value");
            }
            const std::string found = engine::Settings::getString(a.target, "\x01");
            // The fallback coming back, though the key exists, tells that the stored value is no
            // text.
            if (found == "\x01") {
                return fail(a, inQuotes(a.text), "a value that is not a text");
            }
            return found == a.text || fail(a, inQuotes(a.text), inQuotes(found));
        }
        case Kind::ExpectAbsent:
            return !engine::Settings::hasKey(a.target) ||
                   fail(a, "no value under " + inQuotes(a.target), "a value");
        case Kind::ExpectScreen: {
            const int w = engine::Screen::width();
            const int h = engine::Screen::height();
            return (w == a.x && h == a.y) ||
                   fail(a, std::to_string(a.x) + "x" + std::to_string(a.y),
                        std::to_string(w) + "x" + std::to_string(h));
        }
        case Kind::ExpectLog: {
            const size_t n = engine::Log::count(a.text);
            // With a count given, the number must match exactly, so 0 demands that no such line
            // was logged; without one, a single line is enough.
            if (a.flag) {
                return n == static_cast<size_t>(a.count) ||
                       fail(a, std::to_string(a.count) + " line(s) containing " + inQuotes(a.text),
                            std::to_string(n));
            }
            return n > 0 || fail(a, "a line containing " + inQuotes(a.text), "none");
        }
        default:
            return error(a, "unhandled action");
    }
}

}  // namespace app
