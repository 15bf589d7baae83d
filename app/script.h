#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

// One line of a script, parsed.
struct ScriptAction {
    enum class Kind {
        Wait,
        Frames,
        Click,
        KeyDown,
        KeyUp,
        KeyPress,
        PointerDown,
        PointerUp,
        TouchBegin,
        TouchMove,
        TouchEnd,
        Call,
        SetInt,
        SetString,
        Screenshot,
        ExpectScene,
        ExpectActive,
        ExpectText,
        ExpectField,
        ExpectInt,
        ExpectString,
        ExpectAbsent,
        ExpectScreen,
        ExpectLog,
        Background,
        Foreground,
        LoseContext,
        Quit,
    };
    Kind kind = Kind::Quit;
    int line = 0;
    std::string source;  // the line as written, for messages
    std::string target;  // object name, key, Type.member, scene or file name
    std::string text;    // key name, text value, or the expected value as written
    double number = 0;   // seconds, or the expected integer
    int64_t count = 0;   // frames, or how many log lines
    bool flag = false;   // expected active state; whether a log count was given
    int x = 0, y = 0, id = 0;
    std::optional<std::string> argument;  // of `call Type.Op(arg)`
};

struct Script {
    std::vector<ScriptAction> actions;
};

struct ScriptParseResult {
    Script script;
    // "line N: ..." when a line is malformed.
    std::string error;
};

ScriptParseResult parseScript(const std::string& text);

// Splits a line into words; "double quoted" words may hold blanks, \" and \\; '#' outside quotes
// starts a comment. False with a reason on an unclosed quote.
bool tokenizeScriptLine(const std::string& line, std::vector<std::string>& words,
                        std::string* error);

// "Type.member" or "Type.member(arg)".
struct MemberName {
    std::string type;
    std::string member;
    std::optional<std::string> argument;
};
std::optional<MemberName> parseMemberName(const std::string& text);

}  // namespace app
