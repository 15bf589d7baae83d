/*
 * Turns the text of one .shader file into a ParsedShader, or into a single "FILE:LINE: reason"
 * message at the first mistake. parse() runs a Parser over the numbered lines: '@' lines change
 * its state, and other lines are appended to the stage opened last. A pass is built aside and
 * moves to the output only once it is closed with both stages filled, either by the next @pass or
 * by the end of the text. Includes are pasted recursively into the open stage, with their numbers
 * shared by the whole shader. Errors travel as an exception from any depth up to parse(), which
 * then empties the output.
 */
#include "engine/render/assets/shader_parser.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>

#include "engine/core/assets.h"

// Parsing of the .shader format documented in shader.h.
//
// A stage's source is stored with "#line" markers wherever its lines stop following each other
// in the .shader file: a directive in between, or an included file. Included lines are numbered
// in bands: include files are numbered K = 1, 2, ... in the order the shader first includes
// them, and line L of include K is given the number K * 100000 + L (kIncludeLineBand), the
// marker into it naming the file in a trailing comment:
//     #line 100001 // include/lighting.glsl
//     ...the include's lines...
//     #line 13
// so a device error "0:42(3): ..." is line 42 of the .shader file and "0:100005(3): ..." is
// line 5 of include/lighting.glsl. (Bands rather than #line source-string numbers because Mesa
// reports source string 0 whatever #line says.) Shader::variantSource adds "#line N" before
// each stage, N being the file line the stage starts on.
namespace engine::shader_parser {
namespace {

// Thrown by fail() and caught in parse(), so the code between them needs no error returns.
struct ParseError {
    std::string message;
};

// Does not return, so callers may use a value right after the check that would have failed on it.
[[noreturn]] void fail(const std::string& file, int line, const std::string& message) {
    throw ParseError{file + ":" + std::to_string(line) + ": " + message};
}

// The result points into the caller's characters and is valid only as long as they are. The casts
// matter because isspace is undefined for negative char values, which UTF-8 bytes can be.
std::string_view trimView(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return s;
}

// Blank lines are kept, so index + 1 is the line number in the file. "a\r\n\nb" gives "a", "" and
// "b"; a newline at the very end adds no further line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            if (!cur.empty() && cur.back() == '\r') {
                cur.pop_back();
            }
            lines.push_back(std::move(cur));
            // The string was just moved from, so its content is unspecified until it is cleared.
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    // The last line may lack a newline and still counts.
    if (!cur.empty()) {
        if (cur.back() == '\r') {
            cur.pop_back();
        }
        lines.push_back(std::move(cur));
    }
    return lines;
}

std::vector<std::string> tokens(std::string_view s) {
    std::vector<std::string> out;
    std::istringstream in{std::string(s)};
    std::string t;
    while (in >> t) {
        out.push_back(t);
    }
    return out;
}

std::string lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

bool isIdentifier(std::string_view s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) {
        return false;
    }
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// The whole string must be a number: "1e-3" passes, while "0.5f" is refused because strtof stops
// at the 'f'.
std::optional<float> parseFloat(const std::string& s) {
    if (s.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (end != s.c_str() + s.size()) {
        return std::nullopt;
    }
    return v;
}

// Decimal whole numbers from -1000000 to 1000000, with nothing left over. strtol clamps an
// overflowing value to the limits of long, which the range check then refuses, so the cast to int
// cannot lose digits.
std::optional<int> parseInt(const std::string& s) {
    if (s.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (end != s.c_str() + s.size() || v < -1000000 || v > 1000000) {
        return std::nullopt;
    }
    return static_cast<int>(v);
}

// A directive line without its trailing "//" comment.
std::string_view stripComment(std::string_view s) {
    // The first "//" ends the directive wherever it stands, so no argument can contain one.
    const size_t c = s.find("//");
    return c == std::string_view::npos ? s : s.substr(0, c);
}

// Where plain lines go. None holds before the first stage and from each @pass until its first
// stage directive.
enum class Stage { None, Vertex, Fragment };

// One stage's text, with #line markers where the lines stop being consecutive.
struct StageText {
    std::string text;
    // Line of the @vertex or @fragment directive, used for errors and to derive the stage's first
    // line.
    int directiveLine = 0;
    bool present = false;
    bool hasCode = false;
    // Source and line the next added line must have to need no marker. Source 0 is the .shader
    // file itself and higher numbers are include files.
    int expectSource = 0;
    int expectLine = 1;
    // Include names already pasted into this stage; the other stage keeps its own set, as it is
    // compiled separately.
    std::set<std::string> included;

    void add(int source, int line, const std::string& sourceName, const std::string& content) {
        if (source != expectSource || line != expectLine) {
            text += "#line " + std::to_string(source * kIncludeLineBand + line);
            if (source != 0) {
                text += " // " + sourceName;
            }
            text += "\n";
        }
        text += content;
        text += "\n";
        expectSource = source;
        expectLine = line + 1;
        // Any line with more than whitespace counts as code, a comment too.
        if (!trimView(content).empty()) {
            hasCode = true;
        }
    }
};

// The pass being read. It stays out of the output until finishPass() has checked it, so passes in
// the output have both stages.
struct PassBuild {
    ShaderPass pass;
    int line = 0;
    StageText vertex;
    StageText fragment;
};

// State machine over the lines of one file, made for a single run. It keeps references to the file
// name, the reader and the output, so all three must outlive it.
class Parser {
public:
    Parser(const std::string& file, const IncludeReader& includes, ParsedShader& out)
        : file_(file), includes_(includes), out_(out) {}

    void run(const std::string& text) {
        const auto lines = splitLines(text);
        for (size_t i = 0; i < lines.size(); ++i) {
            line(static_cast<int>(i) + 1, lines[i]);
        }
        // No later @pass closes the last pass, so it is closed here; this must come before the
        // check for an empty pass list.
        finishPass();
        // Reached only by text made of blank and "//" lines, since code or another directive
        // before @shader has already failed.
        if (!seenShader_) {
            fail(file_, 1, "missing @shader NAME (the first directive names the shader)");
        }
        if (out_.passes.empty()) {
            fail(file_, shaderLine_, "shader \"" + out_.name + "\" has no @pass");
        }
    }

private:
    // Directives may be indented. GLSL goes on untrimmed, so columns in compiler messages still
    // fit the file.
    void line(int n, const std::string& raw) {
        const std::string_view t = trimView(raw);
        if (!t.empty() && t.front() == '@') {
            directive(n, trimView(stripComment(t)));
            return;
        }
        // Outside a stage only blank lines and "//" comments are skipped; a block comment counts
        // as code and fails.
        if (stage_ == Stage::None) {
            if (t.empty() || t.starts_with("//")) {
                return;
            }
            if (!seenShader_) {
                fail(file_, n, "code before @shader (a file starts with @shader NAME)");
            }
            fail(file_, n, "code before any stage (@vertex or @fragment)");
        }
        // Blank and comment lines inside a stage are stored as well, which keeps the numbering
        // consecutive without markers.
        currentStage().add(0, n, file_, raw);
    }

    // Call only with a stage open. That implies an open pass, because stageDirective() requires
    // one and finishPass() clears both together.
    StageText& currentStage() { return stage_ == Stage::Vertex ? pass_->vertex : pass_->fragment; }

    void directive(int n, std::string_view text) {
        const auto tok = tokens(text);
        // The text starts with '@', so there is at least one token; a lone "@" gives an empty word
        // and fails as unknown.
        const std::string word = tok[0].substr(1);
        static const std::set<std::string, std::less<>> known{
            "shader", "tags", "keywords", "property", "pass", "vertex", "fragment", "include"};
        // Checked before the @shader rule, so a misspelt "@shadr" is reported as unknown instead
        // of as a directive that came too early.
        if (!known.contains(word)) {
            fail(file_, n,
                 "unknown directive @" + word +
                     " (expected @shader, @tags, @keywords, @property, @pass, @vertex, "
                     "@fragment or @include)");
        }
        if (!seenShader_ && word != "shader") {
            fail(file_, n, "@" + word + " before @shader (a file starts with @shader NAME)");
        }
        const std::vector<std::string> args(tok.begin() + 1, tok.end());
        if (word == "shader") {
            shaderDirective(n, text);
        } else if (word == "tags") {
            tagsDirective(n, args);
        } else if (word == "keywords") {
            for (const auto& k : args) {
                if (!isIdentifier(k)) {
                    fail(file_, n, "bad keyword \"" + k + "\" (letters, digits and '_')");
                }
                // A repeated keyword is kept once, at its first position, and is no error.
                if (std::find(out_.keywords.begin(), out_.keywords.end(), k) ==
                    out_.keywords.end()) {
                    out_.keywords.push_back(k);
                }
            }
        } else if (word == "property") {
            propertyDirective(n, args);
        } else if (word == "pass") {
            passDirective(n, args);
        } else if (word == "vertex" || word == "fragment") {
            stageDirective(n, word, args);
        } else {
            // Only "include" is left here, as the known set has refused other words.
            includeDirective(n, args);
        }
    }

    // Works on the directive's text instead of its tokens, so a name may contain spaces: "@shader
    // My Surface" is named "My Surface".
    void shaderDirective(int n, std::string_view text) {
        if (seenShader_) {
            fail(file_, n, "second @shader (one shader per file)");
        }
        const std::string_view name = trimView(text.substr(std::string_view("@shader").size()));
        // "@shader" is 7 characters, so index 7 is the separator. The size test must stay ahead of
        // that access.
        if (name.empty() || text.size() < 8 || !std::isspace(static_cast<unsigned char>(text[7]))) {
            fail(file_, n, "@shader needs a name: @shader NAME");
        }
        out_.name = std::string(name);
        seenShader_ = true;
        shaderLine_ = n;
    }

    // Each argument splits at its first '=', so a value may contain further ones. A key given
    // again replaces the earlier value.
    void tagsDirective(int n, const std::vector<std::string>& args) {
        for (const auto& a : args) {
            const size_t eq = a.find('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == a.size()) {
                fail(file_, n, "bad tag \"" + a + "\" (tags are KEY=VALUE)");
            }
            const std::string key = a.substr(0, eq), value = a.substr(eq + 1);
            // The key is matched with its exact case. Queue sets the numeric render queue and also
            // stays among the tags as written.
            if (key == "Queue") {
                const auto q = parseQueue(value);
                if (!q) {
                    fail(file_, n,
                         "bad Queue \"" + value +
                             "\" (Background, Geometry, AlphaTest, Transparent, Overlay, "
                             "optionally +N or -N, or a number)");
                }
                out_.renderQueue = *q;
            }
            out_.tags.insert_or_assign(key, value);
        }
    }

    // Parses NAME, TYPE and the default, whose allowed number of values depends on the type. The
    // property is appended only after all checks, and the type word may be in any case.
    void propertyDirective(int n, const std::vector<std::string>& args) {
        const std::string usage =
            " (@property NAME float|color|vector|texture|matrix|matrixarray "
            "[DEFAULT])";
        if (args.size() < 2) {
            fail(file_, n, "bad property: a name and a type are needed" + usage);
        }
        ShaderProperty p;
        p.name = args[0];
        if (!isIdentifier(p.name)) {
            fail(file_, n, "bad property name \"" + p.name + "\"");
        }
        for (const auto& existing : out_.properties) {
            if (existing.name == p.name) {
                fail(file_, n, "property " + p.name + " declared twice");
            }
        }
        const std::string type = lower(args[1]);
        const std::vector<std::string> values(args.begin() + 2, args.end());
        // Converts all the values and fails on the first that is not a number; how many are
        // allowed is left to the type's branch.
        auto numbers = [&]() {
            std::vector<float> out;
            for (const auto& v : values) {
                const auto f = parseFloat(v);
                if (!f) {
                    fail(file_, n, "bad property " + p.name + ": \"" + v + "\" is not a number");
                }
                out.push_back(*f);
            }
            return out;
        };
        // Always throws through fail(), so the code after a call can rely on the count being
        // right.
        auto badCount = [&](const std::string& expected) {
            fail(file_, n,
                 "bad property " + p.name + ": a " + type + " default is " + expected + ", found " +
                     std::to_string(values.size()) + " values");
        };
        if (type == "float") {
            p.type = ShaderProperty::Type::Float;
            const auto f = numbers();
            if (f.size() > 1) {
                badCount("one number");
            }
            p.defaultValue = Vector4(f.empty() ? 0.0f : f[0], 0, 0, 0);
        } else if (type == "color") {
            p.type = ShaderProperty::Type::Color;
            const auto f = numbers();
            // A colour without a default is opaque white, whereas a vector without one is all
            // zeros. Three numbers get alpha 1: "1 0.5 0" becomes (1, 0.5, 0, 1).
            if (f.empty()) {
                p.defaultValue = Vector4(1.0f);
            } else if (f.size() == 3 || f.size() == 4) {
                p.defaultValue = Vector4(f[0], f[1], f[2], f.size() == 4 ? f[3] : 1.0f);
            } else {
                badCount("R G B [A]");
            }
        } else if (type == "vector") {
            p.type = ShaderProperty::Type::Vector;
            const auto f = numbers();
            if (f.empty()) {
                p.defaultValue = Vector4(0.0f);
            } else if (f.size() == 4) {
                p.defaultValue = Vector4(f[0], f[1], f[2], f[3]);
            } else {
                badCount("X Y Z W");
            }
        } else if (type == "texture") {
            p.type = ShaderProperty::Type::Texture;
            if (values.size() > 1) {
                badCount("white, black or bump");
            }
            // Without a value the "white" that ShaderProperty starts with remains.
            if (!values.empty()) {
                p.defaultTexture = lower(values[0]);
                if (p.defaultTexture != "white" && p.defaultTexture != "black" &&
                    p.defaultTexture != "bump") {
                    fail(file_, n,
                         "bad property " + p.name + ": texture default \"" + values[0] +
                             "\" (white, black or bump)");
                }
            }
        } else if (type == "matrix") {
            p.type = ShaderProperty::Type::Matrix;
            if (!values.empty()) {
                fail(file_, n, "bad property " + p.name + ": a matrix takes no default");
            }
        } else if (type == "matrixarray") {
            p.type = ShaderProperty::Type::MatrixArray;
            if (values.size() != 1) {
                fail(file_, n,
                     "bad property " + p.name + ": a matrixarray needs its size (@property " +
                         p.name + " matrixarray N)");
            }
            const auto size = parseInt(values[0]);
            // parseInt also sets the upper limit of 1000000. "256" is accepted; "0", "-4" and
            // "2.5" are refused.
            if (!size || *size <= 0) {
                fail(file_, n,
                     "bad property " + p.name + ": matrixarray size \"" + values[0] +
                         "\" (a positive whole number)");
            }
            p.arraySize = *size;
        } else {
            fail(file_, n, "bad property " + p.name + ": unknown type \"" + args[1] + "\"" + usage);
        }
        out_.properties.push_back(std::move(p));
    }

    void passDirective(int n, const std::vector<std::string>& args) {
        // The previous pass must reach the output first, or the duplicate check below would miss
        // it when two passes in a row share a name.
        finishPass();
        // An '=' in the first argument means the name was left out, as in "@pass cull=off".
        if (args.empty() || args[0].find('=') != std::string::npos) {
            fail(file_, n, "@pass needs a name: @pass NAME [options]");
        }
        for (const auto& existing : out_.passes) {
            if (existing.name == args[0]) {
                fail(file_, n, "second pass named " + args[0]);
            }
        }
        pass_.emplace();
        pass_->line = n;
        pass_->pass.name = args[0];
        RenderState& st = pass_->pass.state;
        // Options not given keep the defaults of RenderState, and one given twice takes its last
        // value.
        for (size_t i = 1; i < args.size(); ++i) {
            const std::string& opt = args[i];
            const size_t eq = opt.find('=');
            // Without an '=' the key is the whole option and the value is empty, which each known
            // key refuses.
            const std::string key = lower(opt.substr(0, eq));
            const std::string value = eq == std::string::npos ? "" : lower(opt.substr(eq + 1));
            auto bad = [&](const char* allowed) {
                fail(file_, n, "bad pass option \"" + opt + "\" (" + allowed + ")");
            };
            if (key == "cull") {
                if (value == "back") {
                    st.cull = CullMode::Back;
                } else if (value == "front") {
                    st.cull = CullMode::Front;
                } else if (value == "off") {
                    st.cull = CullMode::Off;
                } else {
                    bad("cull=back|front|off");
                }
            } else if (key == "blend") {
                if (value == "opaque") {
                    st.blend = BlendMode::Opaque;
                } else if (value == "alpha") {
                    st.blend = BlendMode::Alpha;
                } else if (value == "additive") {
                    st.blend = BlendMode::Additive;
                } else {
                    bad("blend=opaque|alpha|additive");
                }
            } else if (key == "zwrite" || key == "colormask") {
                // Both switches take on or off, so one reference picks the field to set.
                bool& flag = key == "zwrite" ? st.depthWrite : st.colorWrite;
                if (value == "on") {
                    flag = true;
                } else if (value == "off") {
                    flag = false;
                } else {
                    bad(key == "zwrite" ? "zwrite=on|off" : "colormask=on|off");
                }
            } else if (key == "ztest") {
                if (value == "less") {
                    st.depthTest = CompareFunction::Less;
                } else if (value == "lequal") {
                    st.depthTest = CompareFunction::LessEqual;
                } else if (value == "equal") {
                    st.depthTest = CompareFunction::Equal;
                } else if (value == "always") {
                    st.depthTest = CompareFunction::Always;
                } else {
                    bad("ztest=less|lequal|equal|always");
                }
            } else {
                bad("options are cull=, blend=, zwrite=, ztest= and colormask=");
            }
        }
    }

    // The two stages may come in either order, once each per pass.
    void stageDirective(int n, const std::string& word, const std::vector<std::string>& args) {
        if (!pass_) {
            fail(file_, n, "@" + word + " outside a pass (open one with @pass NAME)");
        }
        if (!args.empty()) {
            fail(file_, n, "@" + word + " takes no arguments");
        }
        const Stage s = word == "vertex" ? Stage::Vertex : Stage::Fragment;
        StageText& st = s == Stage::Vertex ? pass_->vertex : pass_->fragment;
        if (st.present) {
            fail(file_, n, "second @" + word + " in pass " + pass_->pass.name);
        }
        st.present = true;
        st.directiveLine = n;
        st.expectSource = 0;
        // The first line after the directive needs no marker, because Shader::variantSource writes
        // "#line" with that same number ahead of the stage.
        st.expectLine = n + 1;
        stage_ = s;
    }

    void includeDirective(int n, const std::vector<std::string>& args) {
        if (stage_ == Stage::None) {
            fail(file_, n, "@include outside a stage (after @vertex or @fragment)");
        }
        if (args.size() != 1) {
            fail(file_, n, "@include takes one file name: @include NAME.glsl");
        }
        include(currentStage(), file_, n, args[0]);
    }

    // Pastes an include into the stage depth first, so a nested file's lines land where its
    // @include stood. Errors about the name or a failed read point at the including line, while
    // errors in the content point at the include's own.
    void include(StageText& st, const std::string& fromFile, int fromLine,
                 const std::string& name) {
        if (!Assets::isSafeName(name)) {
            fail(fromFile, fromLine, "bad include name \"" + name + "\"");
        }
        // Must come before the once-per-stage check: a file still being read is already in that
        // set, so a cycle would be skipped silently. If a.glsl includes b.glsl, which includes
        // a.glsl, the message shows "a.glsl -> b.glsl -> a.glsl".
        if (std::find(stack_.begin(), stack_.end(), name) != stack_.end()) {
            std::string chain;
            for (const auto& s : stack_) {
                chain += s + " -> ";
            }
            fail(fromFile, fromLine, "include cycle: " + chain + name);
        }
        // Each file is included once per stage, so two includes sharing a third do not
        // define it twice.
        if (!st.included.insert(name).second) {
            return;
        }
        std::string error;
        // With an empty reader each include fails, without a reason in the message.
        const auto text = includes_ ? includes_(name, &error) : std::nullopt;
        if (!text) {
            fail(fromFile, fromLine,
                 "cannot include \"" + name + "\"" + (error.empty() ? "" : ": " + error));
        }
        // A new name takes the next number, the second one 2; a known name keeps its own. The
        // numbers must agree between stages because Shader::program gathers the markers of both
        // into one map from number to file.
        auto [it, added] =
            sourceNumbers_.try_emplace(name, static_cast<int>(sourceNumbers_.size()) + 1);
        (void)added;
        const int source = it->second;
        const std::string label = "include/" + name;
        // Popped after the loop. A failure in between leaves it pushed, which does no harm because
        // the exception ends the whole parse.
        stack_.push_back(name);
        const auto lines = splitLines(*text);
        for (size_t i = 0; i < lines.size(); ++i) {
            const int n = static_cast<int>(i) + 1;
            const std::string_view t = trimView(lines[i]);
            if (!t.empty() && t.front() == '@') {
                const auto tok = tokens(stripComment(t));
                if (tok[0] != "@include") {
                    fail(label, n, "only @include may appear in an include file, found " + tok[0]);
                }
                if (tok.size() != 2) {
                    fail(label, n, "@include takes one file name: @include NAME.glsl");
                }
                // The next plain line gets a marker by itself, either because the source changed
                // or, if the nested file was skipped as already included, because a line number is
                // missing.
                include(st, label, n, tok[1]);
                continue;
            }
            st.add(source, n, label, lines[i]);
        }
        stack_.pop_back();
    }

    // Checks the open pass and moves it to the output; does nothing when none is open. A missing
    // stage is reported at the @pass line and an empty one at the stage's own directive.
    void finishPass() {
        if (!pass_) {
            return;
        }
        PassBuild& p = *pass_;
        for (StageText* st : {&p.vertex, &p.fragment}) {
            const char* which = st == &p.vertex ? "@vertex" : "@fragment";
            if (!st->present) {
                fail(file_, p.line, "pass " + p.pass.name + " has no " + which + " stage");
            }
            if (!st->hasCode) {
                fail(file_, st->directiveLine, "pass " + p.pass.name + ": " + which + " is empty");
            }
        }
        p.pass.vertexSource = std::move(p.vertex.text);
        p.pass.fragmentSource = std::move(p.fragment.text);
        // The source begins on the line below the directive, matching expectLine in
        // stageDirective().
        p.pass.vertexLine = p.vertex.directiveLine + 1;
        p.pass.fragmentLine = p.fragment.directiveLine + 1;
        out_.passes.push_back(std::move(p.pass));
        pass_.reset();
        // Makes the next pass open its own stage before any GLSL, so lines cannot run on into a
        // pass already closed.
        stage_ = Stage::None;
    }

    const std::string& file_;
    const IncludeReader& includes_;
    ParsedShader& out_;
    bool seenShader_ = false;
    int shaderLine_ = 1;
    std::optional<PassBuild> pass_;
    Stage stage_ = Stage::None;
    // Names of the includes being read, outermost first.
    std::vector<std::string> stack_;
    // Include name to band number, from 1 up, for the whole shader.
    std::map<std::string, int> sourceNumbers_;
};

}  // namespace

// Accepts a plain number or a queue name in any case with an optional offset: "Transparent+10"
// gives 3010 and "Geometry-5" gives 1995. Unknown names give nullopt.
std::optional<int> parseQueue(const std::string& value) {
    static const std::pair<const char*, int> names[] = {{"background", 1000},
                                                        {"geometry", 2000},
                                                        {"alphatest", 2450},
                                                        {"transparent", 3000},
                                                        {"overlay", 4000}};
    // Plain numbers go first, so that "-5" is read as a number and not as an empty name with an
    // offset.
    if (const auto n = parseInt(value)) {
        return *n;
    }
    // Without a sign this is npos, and the substring below is then the whole value.
    const size_t sign = value.find_first_of("+-");
    const std::string base = lower(value.substr(0, sign));
    for (const auto& [name, queue] : names) {
        if (base == name) {
            if (sign == std::string::npos) {
                return queue;
            }
            const auto offset = parseInt(value.substr(sign + 1));
            // The offset must begin with a digit, since strtol would take a second sign and let
            // "Geometry+-5" through. The size test guards the character access after it.
            if (!offset || value.size() == sign + 1 ||
                !std::isdigit(static_cast<unsigned char>(value[sign + 1]))) {
                return std::nullopt;
            }
            return value[sign] == '+' ? queue + *offset : queue - *offset;
        }
    }
    return std::nullopt;
}

// The reader holds no state; it resolves names below shaders/include of the asset folder each time
// it is called, and a failed read reports its reason through the same error pointer.
IncludeReader assetIncludeReader() {
    return [](const std::string& name, std::string* error) -> std::optional<std::string> {
        const auto path = Assets::file("shaders/include", name, "");
        if (!path) {
            if (error != nullptr) {
                *error = "unsafe name";
            }
            return std::nullopt;
        }
        return Assets::readText(*path, error);
    };
}

// On failure the output is emptied, so a caller cannot pick up a half-read shader, and the message
// is written if error is not null. Exceptions other than ParseError, such as running out of
// memory, pass through.
bool parse(const std::string& text, const std::string& file, const IncludeReader& includes,
           ParsedShader& out, std::string* error) {
    // Cleared first because the parser appends to the lists and checks for duplicates against
    // them; leftovers of an earlier parse would count as declared.
    out = {};
    try {
        Parser(file, includes, out).run(text);
        return true;
    } catch (const ParseError& e) {
        if (error != nullptr) {
            *error = e.message;
        }
        out = {};
        return false;
    }
}

}  // namespace engine::shader_parser
