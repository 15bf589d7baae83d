/*
 * Runs a job by letting the calling thread and the workers take row numbers from one shared
 * counter until none are left. Each run raises a generation number, which a sleeping worker
 * compares with the last one it saw. The mutex guards the job and its counters, while the rows
 * themselves run unlocked.
 */
#include "rendering/terrain/row_pool.h"

#include "engine/core/cpu_count.h"

namespace Groundcoat {

RowPool::RowPool(int threads) {
    if (threads <= 0) {
        threads = engine::availableCpus();
    }
    // The caller of run is worker 0, so 4 threads means 3 started here.
    for (int w = 1; w < threads; ++w) {
        workers_.emplace_back([this, w] { work(w); });
    }
}

RowPool::~RowPool() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) {
        t.join();
    }
}

// Rows are handed out one at a time under the lock; a row is thousands of texels, so the lock
// is cheap next to the work.
void RowPool::drain(int worker) {
    std::unique_lock lock(mutex_);
    while (nextRow_ < rows_) {
        const int row = nextRow_++;
        const auto* job = job_;
        lock.unlock();
        (*job)(worker, row);
        lock.lock();
    }
}

void RowPool::work(int worker) {
    unsigned seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) {
                return;
            }
            seen = generation_;
            ++busy_;
        }
        drain(worker);
        {
            std::lock_guard lock(mutex_);
            --busy_;
        }
        done_.notify_all();
    }
}

void RowPool::run(int rows, const std::function<void(int, int)>& rowFn) {
    {
        std::lock_guard lock(mutex_);
        job_ = &rowFn;
        rows_ = rows;
        nextRow_ = 0;
        ++generation_;
    }
    wake_.notify_all();
    drain(0);
    std::unique_lock lock(mutex_);
    // All rows may be taken while some still run; busy_ covers those, keeping rowFn alive until
    // they finish.
    done_.wait(lock, [&] { return busy_ == 0 && nextRow_ >= rows_; });
    job_ = nullptr;
}

}  // namespace Groundcoat
