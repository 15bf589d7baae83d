// Plays scripted sessions of the real game, kills it with SIGKILL at random moments, restarts it
// on the same save data and checks that nothing committed before a kill was lost or damaged.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "soak_sessions.h"
#include "store_snapshot.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The executable has no default and must be given; an empty work folder is replaced by parse().
struct Options {
    int kills = 100;
    unsigned seed = 1;
    fs::path exe;
    fs::path work;
    double maxDelay = 0;  // 0: as long as the calibrated session lasts
    bool keep = false;
};

[[noreturn]] void usage(const std::string& why) {
    std::cerr << "soak: " << why << "\n"
              << "usage: soak_driver --exe SLOPESTER [--kills N] [--seed S] [--work DIR]"
                 " [--max-delay SECONDS] [--keep]\n";
    // Status 2 marks a wrong call, apart from the 1 that run() returns for a failed soak.
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the argument after the option and moves i past it, so the loop does not read the
        // value as another option.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage(a + " needs a value");
            }
            return argv[++i];
        };
        try {
            if (a == "--kills") {
                o.kills = std::stoi(value());
            } else if (a == "--seed") {
                o.seed = static_cast<unsigned>(std::stoul(value()));
            } else if (a == "--exe") {
                o.exe = value();
            } else if (a == "--work") {
                o.work = value();
            } else if (a == "--max-delay") {
                o.maxDelay = std::stod(value());
            } else if (a == "--keep") {
                o.keep = true;
            } else {
                usage("unknown option " + a);
            }
        } catch (const std::logic_error&) {
            // The number conversions throw invalid_argument or out_of_range, both logic errors, so
            // "--kills abc" and a number too large for its type end here.
            usage("bad value for " + a);
        }
    }
    if (o.exe.empty() || !fs::exists(o.exe)) {
        usage("no game executable at \"" + o.exe.string() + "\"");
    }
    if (o.kills < 0) {
        usage("--kills must not be negative");
    }
    if (o.work.empty()) {
        // The process id keeps drivers running at the same time out of each other's folders.
        o.work = fs::temp_directory_path() / ("slopester-soak-" + std::to_string(getpid()));
    }
    return o;
}

// Any corrupted store, lost value or failed run makes the soak fail; the other counts are only
// reported.
struct Counts {
    int runs = 0;
    int kills = 0;
    int finished = 0;
    int corrupted = 0;
    int lost = 0;
    int failedRuns = 0;
    // A value of -1 means that no killed run has left a log line yet.
    long long firstKillFrame = -1;
    long long lastKillFrame = -1;
};

class Soak {
public:
    // The seed is read from o_, not from the moved-from parameter, which works because o_ is
    // declared before rng_. The body deletes the whole work folder, so --work must not name one
    // with other content.
    explicit Soak(Options o) : o_(std::move(o)), rng_(o_.seed) {
        fs::remove_all(o_.work);
        fs::create_directories(data());
    }
    ~Soak() {
        if (!o_.keep) {
            // The error_code overload keeps a failed removal from throwing out of the destructor.
            std::error_code ec;
            fs::remove_all(o_.work, ec);
        }
    }

    int run() {
        // A given longest delay skips the calibration runs, which keeps a short soak short.
        const double longest = o_.maxDelay > 0 ? o_.maxDelay : calibrate();
        std::uniform_real_distribution<double> delay(0.0, longest);
        // Counts kills, not runs: a session that ends before its delay adds a run but no kill. A
        // failed run stops the loop, since a game that cannot start would never add a kill and the
        // loop would not end.
        while (c_.kills < o_.kills && c_.failedRuns == 0) {
            const soak::StoreSnapshot before = afterKill();
            const soak::Session s = soak::makeSession(rng_, ++run_, before.ints);
            play(s, delay(rng_));
        }
        std::cout << "soak: seed " << o_.seed << ", " << c_.runs << " runs, " << c_.kills
                  << " kills (last logged frames " << c_.firstKillFrame << " to "
                  << c_.lastKillFrame << "), " << c_.finished << " finished runs, " << c_.corrupted
                  << " corrupted stores, " << c_.lost << " lost committed values, " << c_.failedRuns
                  << " failed runs\n";
        return c_.corrupted == 0 && c_.lost == 0 && c_.failedRuns == 0 ? 0 : 1;
    }

private:
    fs::path data() const { return o_.work / "data"; }
    fs::path store() const { return data() / "progress.db"; }
    fs::path logFile() const { return o_.work / "log.txt"; }

    // Plays every kind of session to its end once, which proves the scripts still drive the game
    // and measures how long a session lasts.
    double calibrate() {
        double longest = 0;
        // Numbering starts at run_ + 1, and run_ advances with the sessions, so later sessions
        // continue the sequence.
        for (const soak::Session& s : soak::everyKind(run_ + 1)) {
            ++run_;
            const long long wealthBefore = soak::wealth(afterKill().ints);
            const auto start = Clock::now();
            play(s, -1);
            longest =
                std::max(longest, std::chrono::duration<double>(Clock::now() - start).count());
            const long long wealthAfter = soak::wealth(afterKill().ints);
            // Each kind must end with more than it began with. A script that still runs but no
            // longer earns, say 500 before and 500 after, would leave later kills with no progress
            // to damage.
            if (wealthAfter <= wealthBefore) {
                report("the " + s.kind + " session earned nothing (" +
                       std::to_string(wealthBefore) + " before, " + std::to_string(wealthAfter) +
                       " after)");
                ++c_.failedRuns;
            }
        }
        return longest;
    }

    // The store as the last kill left it; checks it against what was seen committed before.
    soak::StoreSnapshot afterKill() {
        soak::StoreSnapshot s = soak::readCopy(store(), o_.work / "copy");
        if (!s.intact) {
            ++c_.corrupted;
            report("store damaged: " + s.problem);
            // Returns before committed_ is touched, so the next check still compares with the last
            // good values.
            return s;
        }
        for (const auto& entry : fs::directory_iterator(data())) {
            // Files moved aside stay in the data folder, so the paths already seen are remembered
            // and each is counted once.
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos &&
                !movedAside_.contains(entry.path())) {
                movedAside_.insert(entry.path());
                ++c_.corrupted;
                report("the game moved its store aside to " + entry.path().string());
            }
        }
        // Only a missing key is a loss here. A different value can be normal play, so decreases
        // are judged by the two checks below.
        for (const auto& [key, value] : committed_) {
            const auto it = s.ints.find(key);
            if (it == s.ints.end()) {
                ++c_.lost;
                report("lost " + key + " = " + std::to_string(value));
            }
        }
        for (const std::string& key : soak::growingKeys()) {
            const auto was = committed_.find(key);
            const auto now = s.ints.find(key);
            // A missing key was already counted above, so only keys present on both sides are
            // compared: 7 before and 5 now is a loss, 7 and 7 is not.
            if (was != committed_.end() && now != s.ints.end() && now->second < was->second) {
                ++c_.lost;
                report(key + " went back from " + std::to_string(was->second) + " to " +
                       std::to_string(now->second));
            }
        }
        // The combined value is compared because cash alone may fall when it is spent on a
        // vehicle.
        if (soak::wealth(s.ints) < soak::wealth(committed_)) {
            ++c_.lost;
            report("cash and vehicles went back from " + std::to_string(soak::wealth(committed_)) +
                   " to " + std::to_string(soak::wealth(s.ints)));
        }
        // The snapshot becomes the new baseline even after a loss, so the same loss is not counted
        // again at the next check.
        committed_ = s.ints;
        return s;
    }

    // Runs one session; kills it `killAfter` seconds in (never when negative) unless it ended.
    void play(const soak::Session& s, double killAfter) {
        ++c_.runs;
        const fs::path script = o_.work / "script.txt";
        std::ofstream(script) << s.script;
        const fs::path output = o_.work / "output.txt";
        std::error_code ec;
        // The old log must go first: a game killed before its first log line would otherwise leave
        // the previous run's frames for noteKillFrame() to read.
        fs::remove(logFile(), ec);
        const pid_t pid = start(script, output);
        // A negative killAfter puts the deadline in the past, which does no harm because the loop
        // tests the sign before the clock.
        const auto deadline = Clock::now() + std::chrono::duration<double>(killAfter);
        int status = 0;
        bool exited = false;
        std::uniform_int_distribution<int> pause(2, 20);
        while (!exited && (killAfter < 0 || Clock::now() < deadline)) {
            // The varied pause shifts the moments at which the store is read. The kill can come
            // slightly after the deadline, because the loop looks at the clock only between
            // pauses.
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(rng_)));
            // With WNOHANG, waitpid returns 0 while the game runs and its pid once it has ended.
            // That also reaps the process, so its pid must not be signalled or waited for
            // afterwards.
            exited = waitpid(pid, &status, WNOHANG) == pid;
            // Seen by another process, so committed: the next start must find it.
            const soak::StoreSnapshot live = soak::readLive(store());
            // An unreadable moment is skipped and the values seen earlier stay in force.
            if (live.readable) {
                for (const auto& [key, value] : live.ints) {
                    committed_[key] = value;
                }
            }
        }
        if (!exited) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            // The game can end by itself between the last poll and the kill. Its status then shows
            // a normal end, and the run is judged below instead of being counted as a kill.
            if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
                ++c_.kills;
                noteKillFrame();
                return;
            }
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            ++c_.finished;
            return;
        }
        std::ifstream in(output);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        // A failed read-back check: the game did not find what the file held after the kill.
        for (int line = 1; line <= s.checkLines; ++line) {
            if (text.find("[script] line " + std::to_string(line) + ": expect int") !=
                std::string::npos) {
                ++c_.lost;
                report("the restarted game read back another value:\n" + text);
                return;
            }
        }
        ++c_.failedRuns;
        report("the " + s.kind + " session ended with status " + std::to_string(status) + ":\n" +
               text);
    }

    pid_t start(const fs::path& script, const fs::path& output) {
        const pid_t pid = fork();
        if (pid == 0) {
            // Both output streams go to one file, which play() reads back when the run did not end
            // well.
            FILE* out = std::fopen(output.c_str(), "w");
            if (out != nullptr) {
                dup2(fileno(out), STDOUT_FILENO);
                dup2(fileno(out), STDERR_FILENO);
            }
            const std::string args[] = {
                o_.exe.string(), "--headless", "--render",      "null",  "--data-dir",
                data().string(), "--script",   script.string(), "--log", logFile().string()};
            // The pointers refer to the strings in args, which stay alive until execv replaces the
            // process. The list must end with a null pointer.
            std::vector<char*> argv;
            for (const std::string& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit skips the flushing of buffers copied from the
            // parent, which could print its text twice, and 127 makes play() count a failed run.
            _exit(127);
        }
        return pid;
    }

    // The frame the game had logged last when it died.
    void noteKillFrame() {
        std::ifstream in(logFile());
        std::string line;
        long long frame = -1;
        while (std::getline(in, line)) {
            frame = std::atoll(line.c_str());
        }
        if (frame < 0) {
            return;  // killed before its first log line
        }
        // These hold the smallest and largest frame, not the first and last in time: kills at
        // frames 40, 12 and 90 give 12 to 90.
        if (c_.firstKillFrame < 0 || frame < c_.firstKillFrame) {
            c_.firstKillFrame = frame;
        }
        c_.lastKillFrame = std::max(c_.lastKillFrame, frame);
    }

    void report(const std::string& what) {
        std::cout << "soak: run " << run_ << ": " << what << "\n";
    }

    // The order matters: o_ must be initialised before rng_, which takes its seed from it.
    Options o_;
    std::mt19937 rng_;
    Counts c_;
    int run_ = 0;
    // The values the next store must account for: play() adds what it sees while the game runs,
    // and afterKill() checks against them and then replaces them.
    std::map<std::string, long long> committed_;
    std::set<fs::path> movedAside_;
};

}  // namespace

int main(int argc, char** argv) {
    // The temporary is destroyed once run() has returned, so the work folder is removed before the
    // program exits unless --keep was given.
    return Soak(parse(argc, argv)).run();
}
