#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Groundcoat {

// Worker threads that share out the rows of one job; run() returns when every row is done.
class RowPool {
public:
    // 0 threads: one per CPU the process may run on (the caller counts as one).
    explicit RowPool(int threads = 0);
    ~RowPool();
    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;

    int threadCount() const { return static_cast<int>(workers_.size()) + 1; }
    // Calls rowFn(worker, row) once for each row in 0..rows-1; worker is 0..threadCount()-1.
    void run(int rows, const std::function<void(int, int)>& rowFn);

private:
    void work(int worker);
    void drain(int worker);

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(int, int)>* job_ = nullptr;
    int rows_ = 0;
    int nextRow_ = 0;
    int busy_ = 0;
    unsigned generation_ = 0;
    bool stop_ = false;
};

}  // namespace Groundcoat
