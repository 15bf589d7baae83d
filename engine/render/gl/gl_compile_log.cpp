/*
 * Makes shader compile logs name the file and line a message came from. bandLineMarkers folds the
 * source number of each `#line` marker into its line number, and mapCompileLog splits the two
 * again and looks the source up among the names in the markers. The source passed to mapCompileLog
 * must be the text before banding, because banded markers all carry source 0 and their numbers
 * would no longer match.
 */
#include "engine/render/gl/gl_compile_log.h"

#include <cctype>
#include <map>

namespace engine {

namespace {

// Moves `pos` past the digits; without a digit it returns false with `value` 0 and `pos`
// unchanged.
bool readNumber(std::string_view text, size_t& pos, int& value) {
    size_t start = pos;
    value = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return pos > start;
}

void skipSpaces(std::string_view text, size_t& pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
        ++pos;
    }
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// The name is a view into the parsed text and is valid only as long as that text, which is why
// sourceNames stores copies.
struct LineMarker {
    int line = 0;
    int source = 0;
    std::string_view name;  // after "//", may be empty
};

// "#line L S // name" (S and the name optional).
bool parseMarker(std::string_view line, LineMarker& marker) {
    line = trim(line);
    if (!line.starts_with("#line")) {
        return false;
    }
    size_t pos = 5;
    skipSpaces(line, pos);
    if (!readNumber(line, pos, marker.line)) {
        return false;
    }
    skipSpaces(line, pos);
    marker.source = 0;
    // The result is ignored because the source number is optional and stays 0 when absent.
    readNumber(line, pos, marker.source);
    skipSpaces(line, pos);
    marker.name = line.substr(pos).starts_with("//") ? trim(line.substr(pos + 2)) : "";
    return true;
}

// The flag passed to `f` says whether the line ended in a newline, so a caller can rebuild the
// text without adding one at the end.
template <typename F>
void forEachLine(std::string_view text, F&& f) {
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = text.size();
        }
        f(text.substr(lineStart, lineEnd - lineStart), lineEnd < text.size());
        lineStart = lineEnd + 1;
    }
}

// Source string numbers named by "#line L S // name" markers.
std::map<int, std::string> sourceNames(std::string_view source) {
    std::map<int, std::string> names;
    forEachLine(source, [&](std::string_view line, bool) {
        LineMarker marker;
        if (parseMarker(line, marker) && !marker.name.empty()) {
            // A later marker with the same source number replaces the earlier name.
            names[marker.source] = std::string(marker.name);
        }
    });
    return names;
}

}  // namespace

// Keeps the label's first word, so "water.shader pass 0" gives "water.shader"; a blank label gives
// "shader".
std::string labelFile(std::string_view label) {
    label = trim(label);
    size_t space = label.find(' ');
    std::string_view file = label.substr(0, space);
    return file.empty() ? std::string("shader") : std::string(file);
}

std::string bandLineMarkers(std::string_view source) {
    std::string out;
    out.reserve(source.size() + 64);
    forEachLine(source, [&](std::string_view line, bool newline) {
        LineMarker marker;
        if (parseMarker(line, marker) && marker.source > 0) {
            out += "#line " + std::to_string(marker.source * kLineBand + marker.line) + " 0";
            if (!marker.name.empty()) {
                out += " // " + std::string(marker.name);
            }
        } else {
            out += line;
        }
        if (newline) {
            out += '\n';
        }
    });
    return out;
}

std::string mapCompileLog(std::string_view log, std::string_view source, std::string_view label) {
    std::map<int, std::string> names = sourceNames(source);
    std::string mainFile = labelFile(label);
    std::string out;
    size_t lineStart = 0;
    while (lineStart < log.size()) {
        size_t lineEnd = log.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = log.size();
        }
        std::string_view line = trim(log.substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        if (line.empty()) {
            continue;
        }
        std::string_view rest = line;
        std::string severity;
        for (std::string_view prefix : {"ERROR:", "WARNING:"}) {
            if (rest.starts_with(prefix)) {
                // Only warnings get a word in the output; an error's prefix is dropped.
                severity = prefix == "WARNING:" ? "warning: " : "";
                rest = trim(rest.substr(prefix.size()));
            }
        }
        size_t pos = 0;
        int sourceNumber = 0;
        int lineNumber = 0;
        // Accepts the form "0:12", stepping over the colon only once it is known to be there.
        bool located = readNumber(rest, pos, sourceNumber) && pos < rest.size() &&
                       rest[pos] == ':' && readNumber(rest, ++pos, lineNumber);
        if (located) {
            // Skips a bracketed number after the line, as in "0:12(5): text". If the bracket never
            // closes, the rest of the line is dropped.
            if (pos < rest.size() && rest[pos] == '(') {
                size_t close = rest.find(')', pos);
                pos = close == std::string_view::npos ? rest.size() : close + 1;
            }
            if (pos < rest.size() && rest[pos] == ':') {
                ++pos;
            }
            if (lineNumber >= kLineBand) {
                sourceNumber = lineNumber / kLineBand;
                lineNumber %= kLineBand;
            }
            auto named = names.find(sourceNumber);
            // An unnamed source 0 is the labelled file itself; an unnamed source 3 appears as that
            // file with "#3" added.
            std::string file = named != names.end() ? named->second
                               : sourceNumber == 0  ? mainFile
                                                    : mainFile + "#" + std::to_string(sourceNumber);
            out += file + ":" + std::to_string(lineNumber) + ": " + severity +
                   std::string(trim(rest.substr(pos)));
        } else {
            // Uses the whole line, not `rest`, so a message without a location keeps its original
            // severity prefix.
            out += mainFile + ": " + std::string(line);
        }
        out += '\n';
    }
    // Each kept line added a newline, so the last one is removed. A log of blank lines leaves
    // nothing to remove and returns an empty string.
    if (!out.empty()) {
        out.pop_back();
    }
    return out;
}

}  // namespace engine
