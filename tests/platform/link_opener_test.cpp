/*
 * Checks which links may be opened and how a desktop launch behaves, judged by the captured log, a
 * fake xdg-open and /proc. Headless openers only log, so the whole link table can be tried without
 * starting a process. The desktop test puts a script first on PATH, opens a link, waits for the
 * launched process and then reads back the arguments the script recorded. Log capture, the
 * installed opener and PATH belong to the whole process, so the fixture and FakeOpener set them up
 * and put them back.
 */
#include "platform/link_opener.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"

namespace platform {
namespace {

using engine::Log;
namespace fs = std::filesystem;

class LinkOpenerTest : public ::testing::Test {
protected:
    LinkOpenerTest() {
        Log::setStderrEnabled(false);
        Log::clearCapture();
    }
    ~LinkOpenerTest() override {
        Log::setStderrEnabled(true);
        // Without this, later tests in the same process would still send openURL through the
        // opener that one test installs.
        engine::Application::setUrlOpener(nullptr);
    }
};

struct LinkCase {
    const char* url;
    bool opens;
};

const LinkCase kLinks[] = {
    {"market://x", true},
    {"market://details?id=com.slopester.game", true},
    {"https://a.b/c?d=e&f=g;rm -rf ~", true},
    {"http://example.com", true},
    {"HTTPS://EXAMPLE.COM/", true},
    {"", false},
    {"file:///etc/passwd", false},
    {"javascript:alert(1)", false},
    {"ftp://example.com/file", false},
    {"/details?id=com.slopester.game", false},
    {"details?id=com.slopester.game", false},
    {"https://", false},
    {"market:details?id=x", false},
    {"mailto:a@b.c", false},
    {" https://example.com", false},
    {"https://example.com/\nfile:///etc/passwd", false},
};

TEST_F(LinkOpenerTest, OnlyHttpHttpsAndMarketLinksOpen) {
    const LinkOpener headless(LinkMode::Headless);
    for (const LinkCase& c : kLinks) {
        // Needed per row: for the empty URL the text searched for is just "[engine] open link: ",
        // which would also match the entries of links accepted earlier.
        Log::clearCapture();
        EXPECT_EQ(isOpenableLink(c.url), c.opens) << '"' << c.url << '"';
        EXPECT_EQ(headless.open(c.url), c.opens) << '"' << c.url << '"';
        const std::string opened = std::string("[engine] open link: ") + c.url;
        const std::string refused = std::string("refused to open link \"") + c.url + "\"";
        EXPECT_EQ(Log::count(opened), c.opens ? 1u : 0u) << '"' << c.url << '"';
        EXPECT_EQ(Log::count(refused), c.opens ? 0u : 1u) << '"' << c.url << '"';
        if (!c.opens) {
            ASSERT_FALSE(Log::entries().empty());
            EXPECT_EQ(Log::entries().back().level, engine::LogLevel::Error);
        }
    }
}

TEST_F(LinkOpenerTest, ApplicationOpenUrlGoesThroughTheInstalledOpener) {
    LinkOpener::install(LinkMode::Headless);
    engine::Application::openURL("market://details?id=com.slopester.game");
    engine::Application::openURL("javascript:alert(1)");
    EXPECT_EQ(Log::count("[engine] open link: market://details?id=com.slopester.game"), 1u);
    EXPECT_EQ(Log::count("refused to open link \"javascript:alert(1)\""), 1u);
}

// Child processes of this one, running or exited and never waited for (zombies), as their
// /proc stat lines.
std::vector<std::string> childProcesses() {
    std::vector<std::string> children;
    const std::string self = std::to_string(getpid());
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // Not everything in /proc is a process, and a process can vanish between the listing and
        // the read; either way there is no line and the entry is skipped.
        if (!std::getline(stat, line)) {
            continue;
        }
        // pid (comm) state ppid ...; comm may hold spaces, so read after the last ')'.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        // Read only to step over it: "42 (a (b) c) Z 7 ..." leaves " Z 7 ...", so state is "Z" and
        // ppid is "7".
        std::string state;
        std::string ppid;
        rest >> state >> ppid;
        if (ppid == self) {
            children.push_back(line);
        }
    }
    return children;
}

// A stand-in xdg-open, first on PATH, that writes each argument it gets to a file, one per
// NUL-terminated record.
class FakeOpener {
public:
    FakeOpener() {
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and pattern holds the
        // real directory name afterwards.
        std::string pattern = (fs::temp_directory_path() / "opener-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        dir_ = pattern;
        const fs::path script = dir_ / "xdg-open";
        // The shell's printf repeats its format for each argument, so a link split into words
        // would show up as several records. Writing to .part and renaming means argv never exists
        // half written.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << argvFile().string()
                              << ".part'\nmv '" << argvFile().string() << ".part' '"
                              << argvFile().string() << "'\n";
        chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        oldPath_ = path != nullptr ? path : "";
        // In front, so that this xdg-open is found before a real one; the old entries stay because
        // the script itself needs mv.
        setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), 1);
    }
    ~FakeOpener() {
        setenv("PATH", oldPath_.c_str(), 1);
        std::error_code ec;
        // The error_code form does not throw on a file system error, which would end the program
        // if it left a destructor.
        fs::remove_all(dir_, ec);
    }
    // A copy would restore PATH and delete the same directory a second time.
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    const fs::path& dir() const { return dir_; }
    fs::path argvFile() const { return dir_ / "argv"; }

    std::vector<std::string> arguments() const {
        std::ifstream in(argvFile(), std::ios::binary);
        std::vector<std::string> args;
        std::string arg;
        // Each record ends in NUL, so no empty argument follows the last one. If the script never
        // ran, the file cannot be opened and the result is empty.
        while (std::getline(in, arg, '\0')) {
            args.push_back(arg);
        }
        return args;
    }

private:
    fs::path dir_;
    std::string oldPath_;
};

TEST_F(LinkOpenerTest, ADesktopLinkReachesTheOpenerAsOneInertArgument) {
    FakeOpener fake;
    // The commands embedded in the second link would create this file if a shell interpreted them,
    // so its absence shows that they stayed plain text.
    const std::string planted = (fake.dir() / "planted").string();
    const std::string links[] = {
        "https://a.b/c?d=e&f=g;rm -rf ~",
        "https://a.b/?q=\"x\" 'y' $(touch " + planted + ")`touch " + planted + "`;touch " +
            planted + "|touch " + planted + "&&touch " + planted + " > " + planted,
        "market://details?id=com.slopester.game",
    };
    const LinkOpener desktop(LinkMode::Desktop);
    for (const std::string& link : links) {
        // Otherwise a launch that recorded nothing would be judged by the previous link's
        // arguments.
        fs::remove(fake.argvFile());
        ASSERT_TRUE(desktop.open(link)) << link;
        // The script runs in its own process, so its record may not exist yet when open returns.
        ASSERT_TRUE(LinkOpener::waitForLaunched(std::chrono::seconds(10))) << link;
        // Exactly one element: splitting the first link at its spaces would give three, ending in
        // "-rf" and "~".
        EXPECT_EQ(fake.arguments(), std::vector<std::string>{link});
        EXPECT_FALSE(fs::exists(planted)) << "a shell ran part of " << link;
        EXPECT_EQ(Log::count("[engine] open link: " + link), 1u);
    }
    // Every opener has exited and been waited for: nothing left, not even a zombie.
    const std::vector<std::string> left = childProcesses();
    // The message is evaluated only on failure, so front() is not called on an empty vector.
    EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(LinkOpenerTest, HeadlessAndRefusedLinksLaunchNothing) {
    FakeOpener fake;
    EXPECT_TRUE(LinkOpener(LinkMode::Headless).open("https://example.com"));
    EXPECT_FALSE(LinkOpener(LinkMode::Desktop).open("file:///etc/passwd"));
    // Waiting first gives a wrongly launched script time to write its file, so the check below
    // cannot pass just by being early.
    ASSERT_TRUE(LinkOpener::waitForLaunched(std::chrono::seconds(10)));
    EXPECT_FALSE(fs::exists(fake.argvFile()));

    // The link itself is acceptable here; open must return false because the program cannot be
    // started.
    EXPECT_FALSE(LinkOpener(LinkMode::Desktop, "slopester-no-such-opener").open("https://a.b"));
    EXPECT_EQ(Log::count("cannot launch slopester-no-such-opener for \"https://a.b\""), 1u);
}

}  // namespace
}  // namespace platform
