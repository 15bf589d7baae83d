#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* logLevelName(LogLevel level);

struct LogEntry {
    int64_t frame = 0;
    LogLevel level = LogLevel::Info;
    std::string text;
};

// Process-wide log: stderr with terminal colours, an optional log file, and an in-memory capture
// that tests and script expectations read. The capture is bounded so a long session does not
// grow: it keeps the last kCaptureLimit entries, and for each watched text the number of lines
// that held it. Safe to call from any thread.
class Log {
public:
    static void info(std::string_view text);
    static void warning(std::string_view text);
    static void error(std::string_view text);
    static void write(LogLevel level, std::string_view text);

    // The engine's own diagnostics carry this prefix so they never mix with the game's texts.
    static void engineInfo(std::string_view text);
    static void engineWarning(std::string_view text);
    static void engineError(std::string_view text);

    // The log file holds one tab-separated line per entry: frame, level, text.
    static bool openFile(const std::string& path);
    static void closeFile();
    static void setStderrEnabled(bool enabled);
    static void setFrame(int64_t frame);

    static constexpr size_t kCaptureLimit = 4096;

    // The captured entries, oldest first: at most the last kCaptureLimit.
    static std::vector<LogEntry> entries();
    // Lines holding `contains` since the capture was cleared: exact for a watched text, else
    // counted among the kept entries.
    static size_t count(std::string_view contains);
    static bool contains(std::string_view text) { return count(text) > 0; }
    // Counts every later line holding `text`, however many entries the capture drops; the count
    // starts from the kept entries that already hold it.
    static void watch(std::string_view text);
    // Empties the capture and zeroes the watched counts (the texts stay watched).
    static void clearCapture();
};

// "<color=green>ok</color>" becomes ANSI colour codes (or nothing when `ansi` is false).
std::string renderColourTags(std::string_view text, bool ansi);

}  // namespace engine
