#include "engine/store/data_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace engine {
namespace {

int openLockFile(const std::filesystem::path& file) {
    int fd = -1;
    do {
        fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || (errno != EACCES && errno != EROFS && errno != EPERM)) {
        return fd;
    }
    // A lock file left read-only, or in a directory that became read-only, still locks.
    const int cannotWrite = errno;
    do {
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENOENT) {
        errno = cannotWrite;  // no file, and none can be made: say why not
    }
    return fd;
}

}  // namespace

DataDirLock DataDirLock::acquire(const std::filesystem::path& dir) {
    DataDirLock lock;
    lock.file_ = dir / kLockFileName;
    const int fd = openLockFile(lock.file_);
    if (fd < 0) {
        lock.problem_ = "cannot open " + lock.file_.string() + " (" + std::strerror(errno) + ")";
        return lock;
    }
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        lock.fd_ = fd;
        lock.state_ = State::Held;
        return lock;
    }
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) {
        lock.state_ = State::InUse;
    } else {
        lock.problem_ = "cannot lock " + lock.file_.string() + " (" + std::strerror(err) + ")";
    }
    return lock;
}

DataDirLock::DataDirLock(DataDirLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      state_(std::exchange(other.state_, State::Unavailable)),
      problem_(std::move(other.problem_)),
      file_(std::move(other.file_)) {}

DataDirLock& DataDirLock::operator=(DataDirLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        state_ = std::exchange(other.state_, State::Unavailable);
        problem_ = std::move(other.problem_);
        file_ = std::move(other.file_);
    }
    return *this;
}

DataDirLock::~DataDirLock() {
    release();
}

// The lock file stays: removing it would let a game that opened it just before lock a file that
// no longer has a name while the next game locks a new one.
void DataDirLock::release() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace engine
