/*
 * Turns the text of a play script into a list of actions, stopping at the first bad line.
 * parseScript splits the text into lines, tokenizeScriptLine cuts each into words, and a fresh
 * LineParser turns the words into one ScriptAction or an error naming the line. Only the form is
 * checked here: object, scene and key names are stored as written, without asking whether they
 * exist. Operations and fields written as Type.member go through parseMemberName.
 */
#include "app/script.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

namespace app {
namespace {

using Kind = ScriptAction::Kind;

// The whole word must be used up, so "1.5" passes while "1.5s", "+1" and an empty word fail. The
// finite check turns away "inf" and "nan", which from_chars accepts. A false result may still have
// written to out.
bool parseDouble(const std::string& s, double& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && end == s.data() + s.size() && std::isfinite(out);
}

// Fails on a value too large for T instead of wrapping: "2147483648" is refused for a 32-bit int.
// "1.0" fails as well, because reading stops at the dot.
template <class T>
bool parseInteger(const std::string& s, T& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && end == s.data() + s.size();
}

// Digits may come first, so "3D" passes. The cast matters because isalnum is undefined for a
// negative char.
bool isIdentifier(const std::string& s) {
    if (s.empty()) {
        return false;
    }
    for (char c : s) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
            return false;
        }
    }
    return true;
}

// Serves a single line and is then dropped, so no reason or half-filled action carries over. The
// words must not be empty, as parse reads the first one unchecked.
class LineParser {
public:
    LineParser(int line, std::string source, std::vector<std::string> words)
        : words_(std::move(words)) {
        action_.line = line;
        action_.source = std::move(source);
    }

    std::optional<ScriptAction> parse(std::string& error) {
        const std::string& verb = words_[0];
        bool ok = false;
        if (verb == "wait") {
            ok = count(2) && seconds(1);
            action_.kind = Kind::Wait;
        } else if (verb == "frames") {
            // A minimum of 0 lets "frames 0" through.
            ok = count(2) && wholeNumber(1, action_.count, 0);
            action_.kind = Kind::Frames;
        } else if (verb == "click") {
            ok = count(2);
            action_.kind = Kind::Click;
            action_.target = word(1);
        } else if (verb == "key") {
            ok = parseKey();
        } else if (verb == "pointer") {
            ok = parsePointer();
        } else if (verb == "touch") {
            ok = parseTouch();
        } else if (verb == "call") {
            ok = parseCall();
        } else if (verb == "set") {
            ok = parseSet();
        } else if (verb == "screenshot") {
            ok = count(2) && plainFileName(1);
            action_.kind = Kind::Screenshot;
        } else if (verb == "expect") {
            ok = parseExpect();
        } else if (verb == "quit") {
            ok = count(1);
            action_.kind = Kind::Quit;
        } else if (verb == "background") {
            ok = count(1);
            action_.kind = Kind::Background;
        } else if (verb == "foreground") {
            ok = count(1);
            action_.kind = Kind::Foreground;
        } else if (verb == "lose-context") {
            ok = count(1);
            action_.kind = Kind::LoseContext;
        } else {
            fail("unknown action \"" + verb + "\"");
        }
        if (!ok) {
            if (reason_.empty()) {
                reason_ = "malformed \"" + verb + "\" line";
            }
            error = "line " + std::to_string(action_.line) + ": " + reason_ + ": " + action_.source;
            return std::nullopt;
        }
        return action_;
    }

private:
    // Past the last word reads as empty, so a line too short for its verb fails its count check
    // instead of reading past its words.
    const std::string& word(size_t i) const {
        // Static, so the reference handed back stays valid after the call.
        static const std::string none;
        return i < words_.size() ? words_[i] : none;
    }

    // Returns false so that a check can record its reason and fail in one statement.
    bool fail(std::string reason) {
        reason_ = std::move(reason);
        return false;
    }

    // The number includes the verb: count(2) on a bare "wait" reports that 1 word was expected
    // after it.
    bool count(size_t n) {
        if (words_.size() != n) {
            return fail("expected " + std::to_string(n - 1) + " word(s) after \"" + words_[0] +
                        "\"");
        }
        return true;
    }

    // Zero is a valid wait; a negative one is refused.
    bool seconds(size_t i) {
        if (!parseDouble(word(i), action_.number) || action_.number < 0) {
            return fail("\"" + word(i) + "\" is not a number of seconds");
        }
        return true;
    }

    // The value is stored before the minimum is tested, so "frames -1" leaves -1 in out, but the
    // action is then thrown away.
    bool wholeNumber(size_t i, int64_t& out, int64_t min) {
        if (!parseInteger(word(i), out) || out < min) {
            return fail("\"" + word(i) + "\" is not a whole number");
        }
        return true;
    }

    // Has no lower limit, so negative coordinates are accepted.
    bool intValue(size_t i, int& out) {
        if (!parseInteger(word(i), out)) {
            return fail("\"" + word(i) + "\" is not a whole number");
        }
        return true;
    }

    // Either kind of slash or a leading dot is refused, so the name cannot lead to another
    // directory: "shot.png" passes, "../shot.png" and ".shot" do not.
    bool plainFileName(size_t i) {
        const std::string& f = word(i);
        const bool bad = f.empty() || f.find('/') != std::string::npos ||
                         f.find('\\') != std::string::npos || f == "." || f == ".." ||
                         f.front() == '.';
        if (bad) {
            return fail("\"" + f + "\" is not a plain file name");
        }
        action_.target = f;
        return true;
    }

    bool parseKey() {
        if (!count(3)) {
            return false;
        }
        const std::string& how = word(1);
        if (how == "down") {
            action_.kind = Kind::KeyDown;
        } else if (how == "up") {
            action_.kind = Kind::KeyUp;
        } else if (how == "press") {
            action_.kind = Kind::KeyPress;
        } else {
            return fail("key takes down, up or press");
        }
        // The key's name is not checked here, so a misspelt one still parses.
        action_.text = word(2);
        return true;
    }

    bool parsePointer() {
        if (!count(4)) {
            return false;
        }
        if (word(1) == "down") {
            action_.kind = Kind::PointerDown;
        } else if (word(1) == "up") {
            action_.kind = Kind::PointerUp;
        } else {
            return fail("pointer takes down or up");
        }
        return intValue(2, action_.x) && intValue(3, action_.y);
    }

    bool parseTouch() {
        if (!count(5)) {
            return false;
        }
        if (word(1) == "begin") {
            action_.kind = Kind::TouchBegin;
        } else if (word(1) == "move") {
            action_.kind = Kind::TouchMove;
        } else if (word(1) == "end") {
            action_.kind = Kind::TouchEnd;
        } else {
            return fail("touch takes begin, move or end");
        }
        // The finger's id comes before the position: "touch begin 0 100 200" is id 0 at x 100, y
        // 200.
        return intValue(2, action_.id) && intValue(3, action_.x) && intValue(4, action_.y);
    }

    bool parseCall() {
        if (!count(2)) {
            return false;
        }
        auto m = parseMemberName(word(1));
        if (!m) {
            return fail("call takes Type.Operation or Type.Operation(arg)");
        }
        action_.kind = Kind::Call;
        // The target is put together again without the argument, which travels separately.
        // "Shop.Buy" has no argument, while "Shop.Buy()" has an empty one.
        action_.target = m->type + "." + m->member;
        action_.argument = m->argument;
        return true;
    }

    bool parseSet() {
        if (!count(4)) {
            return false;
        }
        action_.target = word(2);
        if (word(1) == "int") {
            action_.kind = Kind::SetInt;
            int v = 0;
            if (!intValue(3, v)) {
                return false;
            }
            // The number field is a double, which holds each 32-bit int exactly.
            action_.number = v;
            return true;
        }
        if (word(1) == "string") {
            action_.kind = Kind::SetString;
            action_.text = word(3);
            return true;
        }
        return fail("set takes int or string");
    }

    bool parseExpect() {
        if (words_.size() < 2) {
            return fail("expect what?");
        }
        const std::string& what = word(1);
        if (what == "scene") {
            action_.kind = Kind::ExpectScene;
            if (!count(3)) {
                return false;
            }
            action_.target = word(2);
            return true;
        }
        if (what == "active") {
            action_.kind = Kind::ExpectActive;
            if (!count(4)) {
                return false;
            }
            action_.target = word(2);
            // Only these two spellings count; without this test "True" would quietly be taken as
            // false by the line below.
            if (word(3) != "true" && word(3) != "false") {
                return fail("expect active ends in true or false");
            }
            action_.flag = word(3) == "true";
            return true;
        }
        if (what == "text") {
            action_.kind = Kind::ExpectText;
            if (!count(4)) {
                return false;
            }
            action_.target = word(2);
            action_.text = word(3);
            return true;
        }
        if (what == "field") {
            action_.kind = Kind::ExpectField;
            if (!count(4)) {
                return false;
            }
            // Parsed only to check the form; the target keeps the word as written. An argument is
            // refused because a field takes none.
            auto m = parseMemberName(word(2));
            if (!m || m->argument) {
                return fail("expect field takes Type.field");
            }
            action_.target = word(2);
            action_.text = word(3);
            return true;
        }
        if (what == "int") {
            action_.kind = Kind::ExpectInt;
            int v = 0;
            if (!count(4) || !intValue(3, v)) {
                return false;
            }
            action_.target = word(2);
            action_.number = v;
            return true;
        }
        if (what == "string") {
            action_.kind = Kind::ExpectString;
            if (!count(4)) {
                return false;
            }
            action_.target = word(2);
            action_.text = word(3);
            return true;
        }
        if (what == "absent") {
            action_.kind = Kind::ExpectAbsent;
            if (!count(3)) {
                return false;
            }
            action_.target = word(2);
            return true;
        }
        if (what == "screen") {
            action_.kind = Kind::ExpectScreen;
            // The expected width and height travel in x and y.
            return count(4) && intValue(2, action_.x) && intValue(3, action_.y);
        }
        if (what == "log") {
            action_.kind = Kind::ExpectLog;
            if (words_.size() != 3 && words_.size() != 4) {
                return fail("expect log takes a text and an optional count");
            }
            action_.text = word(2);
            if (words_.size() == 4) {
                // Marks that a count was given, so that an expected count of 0 differs from a line
                // with no count.
                action_.flag = true;
                return wholeNumber(3, action_.count, 0);
            }
            return true;
        }
        return fail("unknown expectation \"" + what + "\"");
    }

    std::vector<std::string> words_;
    ScriptAction action_;
    std::string reason_;
};

}  // namespace

// Cuts at spaces, tabs and carriage returns; a # at the start of a word drops the rest of the
// line, while one inside a word, as in a#b, is kept. Quotes keep blanks together and allow an
// empty word. They count only where a word begins, and a closing quote ends the word, so "a"b
// gives two words. After a failure, words still holds those read before the bad one.
bool tokenizeScriptLine(const std::string& line, std::vector<std::string>& words,
                        std::string* error) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') {
            break;
        }
        std::string word;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // A backslash escapes only a quote or another backslash; before any other
                // character it stays, so \n remains two characters.
                if (line[i] == '\\' && i + 1 < line.size() &&
                    (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    word += line[i + 1];
                    i += 2;
                    continue;
                }
                if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                word += line[i++];
            }
            if (!closed) {
                if (error != nullptr) {
                    *error = "unclosed quote";
                }
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                word += line[i++];
            }
        }
        words.push_back(std::move(word));
    }
    return true;
}

// Splits Type.Member or Type.Member(arg), returning nullopt for any other form. The argument may
// hold whatever text it likes, since only the type and member are checked.
std::optional<MemberName> parseMemberName(const std::string& text) {
    MemberName m;
    std::string base = text;
    if (const size_t open = text.find('('); open != std::string::npos) {
        // Also keeps the length below from wrapping: a text that ends in ")" after its "(" has at
        // least open + 2 characters.
        if (text.back() != ')') {
            return std::nullopt;
        }
        // For "Shop.Buy(gem)" the size is 13 and open is 8, so 3 characters are taken from index
        // 9: "gem". The first "(" decides, so an argument may contain brackets of its own.
        m.argument = text.substr(open + 1, text.size() - open - 2);
        base = text.substr(0, open);
    }
    // Searched after the argument is cut off, so a dot in "Shop.Buy(1.5)" does no harm. In "A.B.C"
    // the member becomes "B.C", which the identifier check refuses.
    const size_t dot = base.find('.');
    if (dot == std::string::npos) {
        return std::nullopt;
    }
    m.type = base.substr(0, dot);
    m.member = base.substr(dot + 1);
    if (!isIdentifier(m.type) || !isIdentifier(m.member)) {
        return std::nullopt;
    }
    return m;
}

// On an error the actions read so far stay in the result, so callers must look at the error before
// using the script.
ScriptParseResult parseScript(const std::string& text) {
    ScriptParseResult result;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so the number matches what an editor shows.
        ++number;
        std::vector<std::string> words;
        std::string error;
        if (!tokenizeScriptLine(line, words, &error)) {
            result.error = "line " + std::to_string(number) + ": " + error + ": " + line;
            return result;
        }
        // Also upholds LineParser's need for at least one word.
        if (words.empty()) {
            continue;
        }
        // Keeps the carriage return of a Windows line ending out of the source text kept for
        // messages; the tokenizer has already treated it as a blank.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        LineParser parser(number, line, std::move(words));
        auto action = parser.parse(result.error);
        if (!action) {
            return result;
        }
        result.script.actions.push_back(std::move(*action));
    }
    return result;
}

}  // namespace app
