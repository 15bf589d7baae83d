#pragma once

#include <filesystem>
#include <string>

namespace engine {

inline constexpr const char* kLockFileName = "progress.lock";

// Holds a data directory for this process, so that two games never keep copies of the same save
// and overwrite each other: an advisory lock on the lock file beside the store, which the kernel
// drops when the process ends however it ends, so a killed game never blocks the next one. The
// lock belongs to this object's own open file: other descriptors of the same file in the process
// cannot release it, and a launched child does not inherit it.
class DataDirLock {
public:
    enum class State {
        Held,         // this process holds the directory
        InUse,        // another running game holds it
        Unavailable,  // no lock file can be made or locked here (see `problem`)
    };

    // Never waits: a directory that is held elsewhere reads as InUse at once. A lock file that
    // exists but cannot be written is still locked, since locking needs only to open it.
    static DataDirLock acquire(const std::filesystem::path& dir);

    DataDirLock(DataDirLock&& other) noexcept;
    DataDirLock& operator=(DataDirLock&& other) noexcept;
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;
    ~DataDirLock();

    State state() const { return state_; }
    // Why the lock is Unavailable; empty otherwise.
    const std::string& problem() const { return problem_; }
    const std::filesystem::path& file() const { return file_; }

private:
    DataDirLock() = default;
    void release();

    int fd_ = -1;
    State state_ = State::Unavailable;
    std::string problem_;
    std::filesystem::path file_;
};

}  // namespace engine
