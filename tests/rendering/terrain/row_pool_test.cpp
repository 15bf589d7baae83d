#include "rendering/terrain/row_pool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <vector>

namespace {

// Pins the calling thread to its first `count` allowed CPUs for the life of the guard.
class PinnedToCpus {
public:
    explicit PinnedToCpus(int count) {
        CPU_ZERO(&saved_);
        sched_getaffinity(0, sizeof(saved_), &saved_);
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &pinned);
                ++taken;
            }
        }
        ok_ = taken == count && sched_setaffinity(0, sizeof(pinned), &pinned) == 0;
    }
    ~PinnedToCpus() { sched_setaffinity(0, sizeof(saved_), &saved_); }
    bool ok() const { return ok_; }

private:
    cpu_set_t saved_;
    bool ok_ = false;
};

// A phone or a container may give the game fewer cores than the chip has: the pool sizes
// itself from the ones it may run on, and still covers every row.
TEST(RowPool, StartsOneThreadPerCpuTheProcessMayRunOn) {
    for (int cpus : {1, 2}) {
        PinnedToCpus pin(cpus);
        if (!pin.ok()) {
            GTEST_SKIP() << "cannot pin to " << cpus << " CPUs here";
        }
        Groundcoat::RowPool pool;
        EXPECT_EQ(pool.threadCount(), cpus);
        std::vector<std::atomic<int>> visits(97);
        pool.run(97, [&](int worker, int row) {
            EXPECT_LT(worker, cpus);
            visits[static_cast<size_t>(row)].fetch_add(1);
        });
        for (size_t row = 0; row < visits.size(); ++row) {
            EXPECT_EQ(visits[row].load(), 1) << "row " << row;
        }
    }
}

}  // namespace
