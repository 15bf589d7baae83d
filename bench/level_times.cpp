// Drives every level with every vehicle in the shipped driving scene (headless, null render
// device, the player's keys) and proposes each level's medal times from the finish times:
//
//   level_times [--levels A-B] [--vehicles 1,2,..] [--jobs N] [--time-limit S] [--write FILE]
//
// Each drive runs in a child process of its own, as the engine's state is process-wide; up to
// --jobs run at once. Prints the table of finish times and the medal file the rule gives;
// --write stores it (levels not driven, or that nothing finished, keep their old entry).
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/laps/road_driver.h"

namespace {

// Turns the command line into a list of level and vehicle pairs, drives them in forked children
// and condenses the finish times into medals. driveAll fills in each Run in place: a child sends
// encode's text down a pipe, and the parent gathers it to the end and reads it back with decode.
// main then groups the runs by level, medalsFor derives the medals, and these replace the matching
// entries read from the medal file. Progress and errors go to stderr, the tables and the JSON to
// stdout.
constexpr int kLevels = 16;
constexpr int kVehicles = 7;

// Written into the medal file as it stands, so its factors 1.03, 1.6 and 2.2, the 0.5 s step and
// the number of vehicles have to change together with the code.
constexpr const char* kHowTheseWereSet =
    "Medal times in milliseconds of the run timer (objective's OK to the goal). Measured by "
    "build/release/bench/level_times, which drives each level with each of the seven vehicles "
    "in the real driving scene at 60 Hz: a road-following driver on the player's keys (pure "
    "pursuit on the road's centreline, slowing for the bends ahead, no handbrake, backing up "
    "when stuck). gold = the fastest clean run (one that never backed up) x 1.03; bronze = the "
    "larger of the slowest "
    "finishing vehicle's time x 1.6 and the fastest x 2.2; silver = the geometric mean of gold "
    "and bronze; each rounded up to the next 0.5 s. Re-run after a road changes: "
    "build/release/bench/level_times --write assets/levels.json";

// One drive, with level and vehicle counted from 1. The result stays at its defaults until
// driveAll has heard from the child.
struct Run {
    int level = 0;
    int vehicle = 0;
    laps::DriveResult result;
};

// Times in milliseconds, the unit of the medal file; medalsFor makes gold the shortest and bronze
// the longest.
struct Medals {
    int level = 0;
    long gold = 0;
    long silver = 0;
    long bronze = 0;
};

// 61,001 ms gives 122.002 steps and rounds up to 61,500. The tiny subtraction keeps an exact
// 61,000 from being pushed a whole step up by floating-point noise.
long roundUpToHalfSecond(double ms) {
    return static_cast<long>(std::ceil(ms / 500.0 - 1e-9)) * 500;
}

struct Finish {
    double ms = 0.0;
    // Driven through without backing up.
    bool clean = true;
};

// The rule written in the file, from the finish times of one level's vehicles.
std::optional<Medals> medalsFor(int level, const std::vector<Finish>& finishes) {
    if (finishes.empty()) {
        return std::nullopt;
    }
    // Infinity marks "none yet"; bestClean stays infinite when every finisher had to back up.
    double best = INFINITY;
    double bestClean = INFINITY;
    double slowest = 0.0;
    for (const Finish& f : finishes) {
        best = std::min(best, f.ms);
        slowest = std::max(slowest, f.ms);
        if (f.clean) {
            bestClean = std::min(bestClean, f.ms);
        }
    }
    Medals m;
    m.level = level;
    // Clean runs of 60,000 and 70,000 ms and an unclean one of 58,000 give gold from 60,000 x 1.03
    // = 61,800, so 62,000. Bronze compares 70,000 x 1.6 = 112,000 with 58,000 x 2.2 = 127,600 and
    // becomes 128,000. With no clean run, gold falls back to the fastest of all.
    m.gold = roundUpToHalfSecond((std::isfinite(bestClean) ? bestClean : best) * 1.03);
    m.bronze = roundUpToHalfSecond(std::max(slowest * 1.6, best * 2.2));
    // The product is taken in double, as 62,000 x 128,000 would overflow a 32-bit long. Its root,
    // about 89,084, rounds up to 89,500.
    m.silver = roundUpToHalfSecond(std::sqrt(static_cast<double>(m.gold) * m.bronze));
    // Keeps silver at least one step from either neighbour. std::clamp needs its bounds in order,
    // so bronze must be at least a second above gold, which the factors give for any run longer
    // than a few seconds.
    m.silver = std::clamp(m.silver, m.gold + 500, m.bronze - 500);
    return m;
}

// One line a child hands back: outcome, seconds, covered, length, offset, recoveries, then
// the vehicle's name and the detail on lines of their own.
std::string encode(const laps::DriveResult& r) {
    std::ostringstream out;
    // 17 digits bring a double back from text exactly.
    out.precision(17);
    out << static_cast<int>(r.outcome) << ' ' << r.seconds << ' ' << r.covered << ' '
        << r.roadLength << ' ' << r.worstOffset << ' ' << r.recoveries << '\n'
        << r.vehicle << '\n'
        << r.detail << '\n';
    return out.str();
}

// Mirrors encode, so the order of the fields has to match. Empty text means the child ended before
// writing; driveAll overrides the outcome and detail when the exit status shows a crash.
laps::DriveResult decode(const std::string& text) {
    laps::DriveResult r;
    std::istringstream in(text);
    int outcome = static_cast<int>(laps::DriveOutcome::NoLevel);
    std::string numbers;
    if (!std::getline(in, numbers)) {
        r.detail = "the drive's process ended without a result";
        return r;
    }
    std::istringstream fields(numbers);
    fields >> outcome >> r.seconds >> r.covered >> r.roadLength >> r.worstOffset >> r.recoveries;
    r.outcome = static_cast<laps::DriveOutcome>(outcome);
    std::getline(in, r.vehicle);
    std::getline(in, r.detail);
    return r;
}

// A running drive as the parent sees it: fd is the pipe's read end, and -1 once the child is done;
// run is the index of its entry in the list of runs.
struct Child {
    pid_t pid = -1;
    int fd = -1;
    std::string output;
    size_t run = 0;
};

// Runs the drives in child processes, at most `jobs` at a time.
void driveAll(std::vector<Run>& runs, int jobs, const laps::DriveOptions& options) {
    std::vector<Child> active;
    size_t next = 0;
    size_t done = 0;
    while (done < runs.size()) {
        while (static_cast<int>(active.size()) < jobs && next < runs.size()) {
            int fds[2];
            if (pipe(fds) != 0) {
                std::perror("pipe");
                std::exit(1);
            }
            // Text still buffered would be copied into the child and could come out twice.
            std::cout.flush();
            const pid_t pid = fork();
            if (pid < 0) {
                std::perror("fork");
                std::exit(1);
            }
            if (pid == 0) {
                close(fds[0]);
                const Run& r = runs[next];
                const std::string text = encode(laps::driveLevel(r.level, r.vehicle, options));
                size_t sent = 0;
                // write may take only part of the text, so the rest is sent in further rounds.
                while (sent < text.size()) {
                    const ssize_t n = write(fds[1], text.data() + sent, text.size() - sent);
                    if (n <= 0) {
                        break;
                    }
                    sent += static_cast<size_t>(n);
                }
                close(fds[1]);
                // Skips the exit handlers and the flushing of stdio buffers copied from the
                // parent, which belong to the parent alone.
                _exit(0);
            }
            // The parent must drop its copy of the write end: while any copy is open, read never
            // reports the end of the child's output.
            close(fds[1]);
            active.push_back({pid, fds[0], {}, next});
            ++next;
        }
        // Rebuilt each round in the order of `active`, so polls[i] belongs to active[i]. Finished
        // children are therefore only marked in the loop and erased after it.
        std::vector<pollfd> polls;
        for (const Child& c : active) {
            polls.push_back({c.fd, POLLIN, 0});
        }
        // Waits without a limit. With jobs at least 1 and drives outstanding, the loop above has
        // left at least one child to wait for.
        poll(polls.data(), polls.size(), -1);
        for (size_t i = 0; i < polls.size(); ++i) {
            // A child closing its pipe can show up as POLLHUP without POLLIN, and its end would be
            // missed if only POLLIN were tested.
            if ((polls[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            Child& c = active[i];
            char buffer[4096];
            const ssize_t n = read(c.fd, buffer, sizeof buffer);
            // Output may arrive in several pieces; a read of zero or an error counts as the end.
            if (n > 0) {
                c.output.append(buffer, static_cast<size_t>(n));
                continue;
            }
            close(c.fd);
            int status = 0;
            // Collects the exit status, without which the child would remain as a zombie. The wait
            // is short, since the child exits right after closing its pipe.
            waitpid(c.pid, &status, 0);
            Run& run = runs[c.run];
            run.result = decode(c.output);
            // Death by a signal or a nonzero exit overrules whatever text arrived.
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                run.result.outcome = laps::DriveOutcome::NoLevel;
                run.result.detail = "the drive's process crashed";
            }
            ++done;
            std::cerr << "level " << run.level << " vehicle " << run.vehicle << ": "
                      << laps::outcomeName(run.result.outcome) << " after " << run.result.seconds
                      << " s, " << run.result.worstOffset << " m off the centreline at worst ("
                      << done << "/" << runs.size() << ")\n";
            c.fd = -1;
        }
        active.erase(
            std::remove_if(active.begin(), active.end(), [](const Child& c) { return c.fd < 0; }),
            active.end());
    }
}

// The table entry for one drive: "83.25" for a finish in seconds, "fail@42%" for a failure after
// 420 of 1000 m, "-" when the level did not run.
std::string cell(const laps::DriveResult& r) {
    char text[32];
    switch (r.outcome) {
        case laps::DriveOutcome::Finished:
            // Starred: the driver had to back up to get free, so the run was not clean.
            std::snprintf(text, sizeof text, "%s%.2f", r.recoveries > 0 ? "*" : "", r.seconds);
            return text;
        case laps::DriveOutcome::Failed:
            // The floor of 1 avoids dividing by a road length of zero.
            std::snprintf(text, sizeof text, "fail@%.0f%%",
                          100.0 * r.covered / std::max(r.roadLength, 1.0f));
            return text;
        case laps::DriveOutcome::TimedOut:
            std::snprintf(text, sizeof text, "DNF@%.0f%%",
                          100.0 * r.covered / std::max(r.roadLength, 1.0f));
            return text;
        case laps::DriveOutcome::NoLevel:
            break;
    }
    return "-";
}

std::string medalLine(const Medals& m) {
    return "{\"level\": " + std::to_string(m.level) + ", \"gold\": " + std::to_string(m.gold) +
           ", \"silver\": " + std::to_string(m.silver) +
           ", \"bronze\": " + std::to_string(m.bronze) + "}";
}

// Puts the JSON together by hand so that each level keeps a line to itself; only the description
// goes through the library, for its quoting and escaping.
std::string medalFile(const std::map<int, Medals>& levels) {
    std::string out = "{\n  \"how these were set\": " + nlohmann::json(kHowTheseWereSet).dump() +
                      ",\n  \"levels\": [\n";
    size_t i = 0;
    for (const auto& [level, m] : levels) {
        // The map runs in ascending level order, and the counter drops the comma after the last
        // entry, as JSON requires.
        out += "    " + medalLine(m) + (++i < levels.size() ? ",\n" : "\n");
    }
    return out + "  ]\n}\n";
}

// The entries already in `file`, so a partial run keeps the levels it did not drive.
std::map<int, Medals> readMedalFile(const std::string& file) {
    std::map<int, Medals> out;
    std::ifstream in(file);
    if (!in) {
        return out;
    }
    // With exceptions off, malformed text yields a value that is not an object and so ends in the
    // message below.
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object() || !doc.contains("levels") || !doc["levels"].is_array()) {
        std::cerr << file << " holds no \"levels\" list; it will be written afresh\n";
        return out;
    }
    for (const auto& e : doc["levels"]) {
        Medals m;
        m.level = e.value("level", 0);
        m.gold = e.value("gold", 0L);
        m.silver = e.value("silver", 0L);
        m.bronze = e.value("bronze", 0L);
        // An entry without a level reads as 0 and is dropped; of two entries for the same level
        // the later one wins.
        if (m.level >= 1) {
            out[m.level] = m;
        }
    }
    return out;
}

// Reads a list of numbers and ranges from 1 to max: "1-3,7" gives 1, 2, 3, 7, in the order written
// and with repeats kept. A false return can leave `out` empty or partly filled.
bool parseRange(const std::string& text, int max, std::vector<int>& out) {
    out.clear();
    std::istringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        const size_t dash = part.find('-');
        char* end = nullptr;
        const long a = std::strtol(part.c_str(), &end, 10);
        long b = a;
        if (dash != std::string::npos) {
            b = std::strtol(part.c_str() + dash + 1, &end, 10);
        }
        // `end` must sit at the end of the part, so "3x" fails. An empty part reads as 0 and fails
        // on a < 1, and "5-" reads its upper end as 0 and fails on a > b.
        if (end == nullptr || *end != '\0' || a < 1 || b > max || a > b) {
            return false;
        }
        for (long i = a; i <= b; ++i) {
            out.push_back(static_cast<int>(i));
        }
    }
    return !out.empty();
}

// Exit code 2 marks a wrong command line; 1 is used for failures while running or writing.
int usage() {
    std::cerr << "usage: level_times [--levels A-B] [--vehicles 1,2,..] [--jobs N] "
                 "[--time-limit S] [--write FILE]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> levels;
    std::vector<int> vehicles;
    // The defaults repeat kLevels and kVehicles and have to change with them, since a range beyond
    // the maximum leaves the list empty.
    parseRange("1-16", kLevels, levels);
    parseRange("1-7", kVehicles, vehicles);
    int jobs = 4;
    laps::DriveOptions options;
    std::string writeTo;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last, without its value, matches no branch and ends in the usage text.
        const bool hasValue = i + 1 < argc;
        if (arg == "--levels" && hasValue) {
            if (!parseRange(argv[++i], kLevels, levels)) {
                return usage();
            }
        } else if (arg == "--vehicles" && hasValue) {
            if (!parseRange(argv[++i], kVehicles, vehicles)) {
                return usage();
            }
        } else if (arg == "--jobs" && hasValue) {
            jobs = std::atoi(argv[++i]);
            // atoi gives 0 for text that is not a number, so this rejects it too.
            if (jobs < 1) {
                return usage();
            }
        } else if (arg == "--time-limit" && hasValue) {
            options.timeLimitSeconds = std::atof(argv[++i]);
            // Written as a negation so that NaN, which fails every comparison, is rejected as
            // well.
            if (!(options.timeLimitSeconds > 0.0)) {
                return usage();
            }
        } else if (arg == "--write" && hasValue) {
            writeTo = argv[++i];
        } else {
            return usage();
        }
    }

    std::vector<Run> runs;
    for (int level : levels) {
        for (int vehicle : vehicles) {
            runs.push_back({level, vehicle, {}});
        }
    }
    const auto started = std::chrono::steady_clock::now();
    driveAll(runs, jobs, options);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // Holds pointers into `runs`, which must not grow or be reordered from here on.
    std::map<int, std::map<int, const Run*>> table;
    std::map<int, std::string> names;
    for (const Run& r : runs) {
        table[r.level][r.vehicle] = &r;
        // The name comes back only with a drive's result, so a vehicle without one is headed by
        // its number.
        if (!r.result.vehicle.empty()) {
            names[r.vehicle] = r.result.vehicle;
        }
    }
    std::printf(
        "Finish times in seconds (*: backed up to get free; fail@/DNF@: share of the road "
        "covered)\n%-6s",
        "level");
    for (int v : vehicles) {
        std::printf(" %12s", names.count(v) ? names[v].c_str() : std::to_string(v).c_str());
    }
    std::printf(" %8s %8s %8s\n", "gold", "silver", "bronze");
    std::map<int, Medals> proposed;
    for (const auto& [level, row] : table) {
        std::printf("%-6d", level);
        std::vector<Finish> finished;
        for (int v : vehicles) {
            const laps::DriveResult& r = row.at(v)->result;
            std::printf(" %12s", cell(r).c_str());
            if (r.outcome == laps::DriveOutcome::Finished) {
                // Seconds become the milliseconds of the medal rule, and a single backing-up makes
                // the run unclean.
                finished.push_back({r.seconds * 1000.0, r.recoveries == 0});
            }
        }
        // A level nobody finished gets no proposal, so its entry in the file stays as it was.
        if (std::optional<Medals> m = medalsFor(level, finished)) {
            proposed[level] = *m;
            std::printf(" %8.1f %8.1f %8.1f\n", m->gold / 1000.0, m->silver / 1000.0,
                        m->bronze / 1000.0);
        } else {
            std::printf(" %8s\n", "none finished");
        }
    }
    // Details only the drives that did not finish or had to back up.
    for (const Run& r : runs) {
        if (r.result.outcome != laps::DriveOutcome::Finished || r.result.recoveries > 0) {
            std::printf(
                "level %d %s: %s after %.1f s, %.0f of %.0f m, %d backing-ups, %.1f m "
                "off the road at worst%s%s\n",
                r.level, names.count(r.vehicle) ? names[r.vehicle].c_str() : "?",
                laps::outcomeName(r.result.outcome), r.result.seconds, r.result.covered,
                r.result.roadLength, r.result.recoveries, r.result.worstOffset,
                r.result.detail.empty() ? "" : ": ", r.result.detail.c_str());
        }
    }
    const Run* widest = nullptr;
    for (const Run& r : runs) {
        if (r.result.outcome == laps::DriveOutcome::Finished &&
            (widest == nullptr || r.result.worstOffset > widest->result.worstOffset)) {
            widest = &r;
        }
    }
    if (widest != nullptr) {
        std::printf("furthest from the centreline on a finished run: %.1f m (level %d, %s)\n",
                    widest->result.worstOffset, widest->level, widest->result.vehicle.c_str());
    }
    std::printf("%zu drives in %.1f s of wall time with %d jobs\n\n", runs.size(), wall, jobs);

    // Without --write the shipped file, relative to the working directory, supplies the old
    // entries, so the printed text shows the merged result.
    std::map<int, Medals> file = readMedalFile(writeTo.empty() ? "assets/levels.json" : writeTo);
    for (const auto& [level, m] : proposed) {
        file[level] = m;
    }
    const std::string text = medalFile(file);
    std::cout << text;
    if (!writeTo.empty()) {
        // The text goes to a temporary file that then takes the old one's place, so a failed write
        // leaves the old medals intact.
        const std::string temp = writeTo + ".tmp";
        {
            std::ofstream out(temp, std::ios::trunc);
            out << text;
            // Flushing here brings out a failed open or a full disk before the rename; the block's
            // end then closes the file.
            if (!out.flush()) {
                std::cerr << "could not write " << temp << "\n";
                return 1;
            }
        }
        if (std::rename(temp.c_str(), writeTo.c_str()) != 0) {
            std::perror(("could not replace " + writeTo).c_str());
            return 1;
        }
        std::cerr << "wrote " << writeTo << "\n";
    }
    return 0;
}
