/*
 * Saves two ghosts in turn to one file from a forked child, kills the child after a random delay
 * and loads whatever is left. A complete ghost is written before the first fork, so even a kill
 * that lands before the child's first save leaves something to load. The file carries over from
 * round to round, and the child is reaped before loading, so nothing writes while the parent
 * reads.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "engine/core/log.h"
#include "game/driving/ghost_file.h"

namespace {

game::GhostRun run(int timeMs, size_t count) {
    game::GhostRun r;
    r.level = 4;
    r.vehicle = 2;
    r.timeMs = timeMs;
    for (size_t i = 0; i < count; ++i) {
        game::GhostSample s;
        s.position = engine::Vector3(static_cast<float>(i), 1.0f, static_cast<float>(timeMs));
        r.samples.push_back(s);
    }
    return r;
}

// A process killed at any moment of saving leaves the old ghost or the new one, never a torn
// one: the child saves two ghosts in turn until it is killed, 50 times over.
TEST(GhostSaveKill, KillDuringSaveLeavesOldOrNew) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ghost-kill-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    const std::filesystem::path path = game::ghostPath(dir, 4);
    const game::GhostRun older = run(61000, 2400);
    const game::GhostRun newer = run(59000, 2300);
    ASSERT_TRUE(game::saveGhost(path, older, nullptr));
    engine::Log::setStderrEnabled(false);

    std::mt19937 random(19);
    int sawNewer = 0;
    for (int round = 0; round < 50; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop has no exit, so the child never falls through into the parent's half of the
            // test.
            for (int i = 0;; ++i) {
                game::saveGhost(path, i % 2 == 0 ? newer : older, nullptr);
            }
        }
        // Between 1 and 40 ms, in nanoseconds. The fixed seed repeats the delays, though not where
        // in a save each kill lands.
        const timespec wait{0, static_cast<long>(std::uniform_int_distribution<int>(
                                   1'000'000, 40'000'000)(random))};
        nanosleep(&wait, nullptr);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        // Emptied first so that a failure message quotes this round's load.
        engine::Log::clearCapture();
        const std::optional<game::GhostRun> left = game::loadGhost(path, 4);
        ASSERT_TRUE(left) << "kill " << round << ": "
                          << (engine::Log::entries().empty() ? ""
                                                             : engine::Log::entries().back().text);
        ASSERT_TRUE(left->timeMs == older.timeMs || left->timeMs == newer.timeMs);
        // Time and sample count must belong together: 61000 with 2400 or 59000 with 2300.
        ASSERT_EQ(left->samples.size(),
                  left->timeMs == older.timeMs ? older.samples.size() : newer.samples.size());
        sawNewer += left->timeMs == newer.timeMs ? 1 : 0;
    }
    engine::Log::setStderrEnabled(true);
    // The kills landed while saves were going on, not only before the first one.
    EXPECT_GT(sawNewer, 0);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
