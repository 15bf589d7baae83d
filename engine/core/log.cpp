/*
 * Sends each message to a bounded in-memory capture, to the counters of watched texts, and to
 * stderr and a log file when these are on. The level functions all end in Log::write, which does
 * this under one mutex, so entries keep the same order in each place. The state belongs to the
 * current context. Queries such as count and entries read the capture and counters under the same
 * mutex.
 */
#include "engine/core/log.h"

#include "engine/core/context.h"

#include <unistd.h>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>

namespace engine {
namespace {

struct Watched {
    std::string text;
    // Goes on counting after matching entries have been pushed out of the capture.
    size_t count = 0;
};

struct LogState {
    std::mutex mutex;
    std::deque<LogEntry> captured;
    std::vector<Watched> watched;
    std::ofstream file;
    bool toStderr = true;
    int64_t frame = 0;
};

LogState& state() {
    return Context::current().state<LogState>();
}

const char* ansiFor(std::string_view colour) {
    struct Named {
        std::string_view name;
        const char* code;
    };
    static constexpr Named table[] = {
        {"red", "\x1b[31m"},   {"green", "\x1b[32m"},   {"yellow", "\x1b[33m"},
        {"blue", "\x1b[34m"},  {"magenta", "\x1b[35m"}, {"cyan", "\x1b[36m"},
        {"white", "\x1b[37m"}, {"orange", "\x1b[33m"},  {"grey", "\x1b[90m"},
    };
    for (const auto& n : table) {
        if (n.name == colour) {
            return n.code;
        }
    }
    // An unknown colour gives no code, so its tag disappears and the text keeps the current
    // colour.
    return "";
}

std::string escapeForLogFile(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    // Reached for a value outside the enumerators, which the switch lets through.
    return "info";
}

// "<color=red>Hi</color>" becomes "\x1b[31mHi\x1b[0m" with ansi and plain "Hi" without.
std::string renderColourTags(std::string_view text, bool ansi) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 7, "<color=") == 0) {
            // For "<color=red>" at i = 0, close is 10 and the name is the 3 characters from 7. A
            // tag with no '>' is copied as ordinary text.
            size_t close = text.find('>', i);
            if (close != std::string_view::npos) {
                if (ansi) {
                    out += ansiFor(text.substr(i + 7, close - i - 7));
                }
                i = close + 1;
                continue;
            }
        }
        if (text.compare(i, 8, "</color>") == 0) {
            if (ansi) {
                out += "\x1b[0m";
            }
            i += 8;
            continue;
        }
        out += text[i++];
    }
    return out;
}

void Log::write(LogLevel level, std::string_view text) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // The oldest entry goes before the new one is added, so the capture stays within its limit.
    if (s.captured.size() >= Log::kCaptureLimit) {
        s.captured.pop_front();
    }
    s.captured.push_back({s.frame, level, std::string(text)});
    for (Watched& w : s.watched) {
        // An entry counts once however often it contains the text.
        if (text.find(w.text) != std::string_view::npos) {
            ++w.count;
        }
    }
    if (s.toStderr) {
        // Asked once per process, so redirected output gets its tags removed instead of escape
        // codes.
        static const bool ansi = isatty(STDERR_FILENO) != 0;
        std::cerr << '[' << logLevelName(level) << "] " << renderColourTags(text, ansi) << '\n';
    }
    if (s.file.is_open()) {
        // One line per entry: line breaks and tabs inside a text are written escaped.
        s.file << s.frame << '\t' << logLevelName(level) << '\t' << escapeForLogFile(text) << '\n';
        // Flushed after each entry, so lines already logged are not left in the stream's buffer if
        // the process dies.
        s.file.flush();
    }
}

void Log::info(std::string_view text) {
    write(LogLevel::Info, text);
}
void Log::warning(std::string_view text) {
    write(LogLevel::Warning, text);
}
void Log::error(std::string_view text) {
    write(LogLevel::Error, text);
}

void Log::engineInfo(std::string_view text) {
    // The prefix becomes part of the text, so captures, counts and watches see it too.
    info("[engine] " + std::string(text));
}
void Log::engineWarning(std::string_view text) {
    warning("[engine] " + std::string(text));
}
void Log::engineError(std::string_view text) {
    error("[engine] " + std::string(text));
}

bool Log::openFile(const std::string& path) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // An open stream refuses a second open, so the previous file is closed first. With no file
    // open, close sets the fail bit, which a successful open clears.
    s.file.close();
    s.file.open(path, std::ios::out | std::ios::trunc);
    return s.file.is_open();
}

void Log::closeFile() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.file.close();
}

void Log::setStderrEnabled(bool enabled) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.toStderr = enabled;
}

void Log::setFrame(int64_t frame) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // Stamped on the entries written from now on.
    s.frame = frame;
}

std::vector<LogEntry> Log::entries() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // A copy, so the caller can read it without the lock while logging goes on.
    return {s.captured.begin(), s.captured.end()};
}

namespace {

// Takes no lock itself: the caller must hold the mutex.
size_t countKept(const LogState& s, std::string_view contains) {
    size_t n = 0;
    for (const auto& e : s.captured) {
        if (e.text.find(contains) != std::string::npos) {
            ++n;
        }
    }
    return n;
}

}  // namespace

size_t Log::count(std::string_view contains) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // Only an exactly equal watched text uses its running count; other texts are counted among the
    // entries still captured, so their number can fall as old ones drop out.
    for (const Watched& w : s.watched) {
        if (w.text == contains) {
            return w.count;
        }
    }
    return countKept(s, contains);
}

void Log::watch(std::string_view text) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    for (const Watched& w : s.watched) {
        // Watching a text again keeps its count.
        if (w.text == text) {
            return;
        }
    }
    // Starts from the matches still captured, so entries logged before the watch are included.
    s.watched.push_back({std::string(text), countKept(s, text)});
}

void Log::clearCapture() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.captured.clear();
    // The watches stay and count again from zero; the log file is not touched.
    for (Watched& w : s.watched) {
        w.count = 0;
    }
}

}  // namespace engine
