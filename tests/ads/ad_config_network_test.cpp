// Boot to the menu through the real executable while the configuration server's name cannot be
// resolved: a name server that never answers must not hold up the game.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "run_game.h"

namespace {

using namespace testing_support;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Runs a program from PATH without a shell; its exit status, or -1 when it could not run.
int runTool(const std::vector<std::string>& args) {
    // The child redirects its output and becomes the tool. The parent blocks until the tool ends,
    // so the commands run strictly one after another.
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        std::vector<char*> argv;
        // execvp takes writable char pointers, so argv points into this copy of the arguments. The
        // copy has to stay alive until the exec replaces the process.
        std::vector<std::string> copy = args;
        for (auto& a : copy) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit leaves without running the exit handlers or
        // flushing the stdio buffers the child inherited from the test process, and 127 is the
        // shell's code for a command not found.
        _exit(127);
    }
    return pid < 0 ? -1 : waitForExit(pid);
}

// A network namespace with only loopback, whose resolv.conf names 127.0.0.1. A lookup the
// server never answers takes the resolver's 5 s timeout, twice.
class ResolverNamespace {
public:
    // The process id keeps test processes that run side by side apart: process 4242 gets
    // "slopester-dns-4242".
    ResolverNamespace() : name_("slopester-dns-" + std::to_string(getpid())) {
        // Without root the ip tool is not even started. On either failure made_ stays false and
        // the fixture skips its test.
        if (geteuid() != 0 || runTool({"ip", "netns", "add", name_}) != 0) {
            return;
        }
        made_ = runTool({"ip", "-n", name_, "link", "set", "lo", "up"}) == 0;
        std::error_code ec;
        // `ip netns exec` mounts the files found under /etc/netns/<name> over those in /etc, so
        // the game reads this resolv.conf while the machine's own stays unchanged.
        fs::create_directories(etcDir(), ec);
        writeFile(etcDir() / "resolv.conf", "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n");
        made_ = made_ && !ec;
    }
    // The server thread lives inside the namespace, so it is joined before the namespace is
    // deleted. This also runs after a failed or skipped setup; errors from the removal are
    // ignored.
    ~ResolverNamespace() {
        stopSilentServer();
        std::error_code ec;
        fs::remove_all(etcDir(), ec);
        runTool({"ip", "netns", "del", name_});
    }
    ResolverNamespace(const ResolverNamespace&) = delete;
    ResolverNamespace& operator=(const ResolverNamespace&) = delete;

    bool made() const { return made_; }
    const std::string& name() const { return name_; }

    // A UDP socket on 127.0.0.1:53 inside the namespace that reads every query and drops it.
    bool startSilentServer() {
        // 0 while the thread is starting, 1 once the port is bound, -1 on failure. The thread does
        // not touch it after storing a nonzero value, so it may be a local of this function.
        std::atomic<int> ready{0};
        thread_ = std::thread([this, &ready] {
            const int ns = open(("/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
            // setns moves just the calling thread, which is why the server has a thread of its
            // own: the rest of the test process stays in its original network.
            if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) {
                ready = -1;
                return;
            }
            close(ns);
            const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(53);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // recv gives up after 50,000 microseconds, so the loop looks at stop_ about 20 times a
            // second. With a recv that blocked for good, the join in stopSilentServer would not
            // return.
            timeval tick{0, 50000};
            setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
            if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ready = -1;
                return;
            }
            ready = 1;
            char packet[512];
            while (!stop_.load()) {
                // A timeout returns -1 and is not counted.
                if (recv(s, packet, sizeof packet, 0) > 0) {
                    ++queries;
                }
            }
            close(s);
        });
        // Waits for the bind. A game launched earlier could still find the port closed and be
        // refused at once, which is the offline case and not the silent one.
        while (ready.load() == 0) {
            std::this_thread::sleep_for(1ms);
        }
        return ready.load() == 1;
    }
    // May be called without a started server or twice, as joinable() is then false. stop_ is not
    // cleared again, so a server started afterwards would leave its loop at once.
    void stopSilentServer() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    std::atomic<int> queries{0};

private:
    fs::path etcDir() const { return fs::path("/etc/netns") / name_; }

    std::string name_;
    bool made_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The namespace is a member, so it exists before SetUp runs and is removed with the fixture, after
// the game has exited.
class SilentNameServer : public ScriptedRun {
protected:
    void SetUp() override {
        ScriptedRun::SetUp();
        if (!ns.made()) {
            GTEST_SKIP() << "needs root to make a network namespace (ip netns add)";
        }
        // The game's assets, with a configuration address that needs name resolution.
        assets = dir / "assets";
        fs::create_directories(assets);
        // Assets are linked, not copied. ads.json is left out because writing the changed text
        // through a link would overwrite the real asset.
        for (const auto& entry : fs::directory_iterator(SLOPESTER_ASSET_DIR)) {
            if (entry.path().filename() != "ads.json") {
                fs::create_symlink(entry.path(), assets / entry.path().filename());
            }
        }
        std::string ads = readFile(fs::path(SLOPESTER_ASSET_DIR) / "ads.json");
        const std::string empty = "\"ConfigURL\": \"\"";
        const size_t at = ads.find(empty);
        // If the asset no longer holds exactly this text, the test stops here. Otherwise the game
        // would run without a name to look up and the timing would prove nothing.
        ASSERT_NE(at, std::string::npos);
        // The .test top-level domain is reserved for testing, so the name cannot belong to a real
        // host.
        ads.replace(at, empty.size(), "\"ConfigURL\": \"http://config.slopester.test/ads.json\"");
        writeFile(assets / "ads.json", ads);
        writeFile(dir / "script.txt", "wait 4.7\nexpect scene MainMenu\nquit\n");
    }

    struct Timed {
        int exitCode = -1;
        double seconds = 0.0;
        std::string output;
    };
    // The game inside the namespace, from launch to exit; killed past 60 s.
    Timed bootToMenu() {
        const fs::path outputFile = dir / "output.txt";
        // Taken before the fork, so the time includes starting `ip` as well as the game. Both runs
        // carry that same cost.
        const auto start = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            FILE* out = std::fopen(outputFile.c_str(), "w");
            if (out != nullptr) {
                dup2(fileno(out), STDOUT_FILENO);
                dup2(fileno(out), STDERR_FILENO);
            }
            setenv("SLOPESTER_ASSETS", assets.c_str(), 1);
            // An HTTP client that honours these variables would leave the lookup to the proxy, and
            // the name server here would see no query.
            for (const char* proxy : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                      "all_proxy", "ALL_PROXY"}) {
                unsetenv(proxy);
            }
            // `ip netns exec` replaces itself with the game, so the forked pid is the game's own:
            // its exit status comes back directly and the kill below reaches it.
            std::vector<std::string> args = {"ip",          "netns",
                                             "exec",        ns.name(),
                                             SLOPESTER_EXE, "--headless",
                                             "--render",    "null",
                                             "--data-dir",  (dir / "data").string(),
                                             "--script",    (dir / "script.txt").string()};
            std::vector<char*> argv;
            for (auto& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        Timed t;
        int status = 0;
        // waitpid returns 0 while the game still runs. Polling allows the 60 s limit and adds
        // about 5 ms at most to the measured time.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() - start > 60s) {
                kill(pid, SIGKILL);
                // Collects the killed process so that status holds its signal and no zombie
                // remains.
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(5ms);
        }
        t.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Death by a signal is reported as the shell does it: SIGKILL, number 9, becomes 137.
        t.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        t.output = readFile(outputFile);
        return t;
    }

    ResolverNamespace ns;
    fs::path assets;
};

TEST_F(SilentNameServer, BootsToTheMenuAsFastAsWithoutANetwork) {
    // Nothing listens on port 53: every lookup is refused at once, as without a network.
    const Timed offline = bootToMenu();
    ASSERT_EQ(offline.exitCode, 0) << offline.output;

    // The offline run has to come first, since the server stays up until the fixture is destroyed.
    ASSERT_TRUE(ns.startSilentServer());
    const Timed silent = bootToMenu();
    ASSERT_EQ(silent.exitCode, 0) << silent.output;
    // Without a query the silent run would be fast for the wrong reason.
    EXPECT_GT(ns.queries.load(), 0) << "the game never asked the name server";

    std::cout << "boot to menu: " << offline.seconds << " s without a network, " << silent.seconds
              << " s with a silent name server\n";
    RecordProperty("offline_seconds", std::to_string(offline.seconds));
    RecordProperty("silent_seconds", std::to_string(silent.seconds));
    // Anything that waited on a lookup would wait at least one 5 s timeout; a loaded machine
    // varies a boot by a second or two.
    EXPECT_LE(silent.seconds, offline.seconds + 3.0);
}

}  // namespace
