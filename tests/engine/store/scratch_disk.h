#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Real write failures for store tests: a small tmpfs mounted by the test process in a mount
// namespace of its own, so it goes away with the process and root, who ignores permission bits,
// meets a read-only file system or a full disk like anyone else.
namespace engine::store_test {

// Moves this process into a private mount namespace (a user namespace too, without root) the
// first time; this must happen before the process starts a thread. Empty when it worked.
inline const std::string& privateMountsError() {
    static const std::string error = []() -> std::string {
        const std::string uid = std::to_string(getuid());
        const std::string gid = std::to_string(getgid());
        if (unshare(CLONE_NEWNS) != 0) {
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
                return std::string("cannot make a mount namespace: ") + std::strerror(errno);
            }
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return std::string("cannot make mounts private: ") + std::strerror(errno);
        }
        return "";
    }();
    return error;
}

class ScratchDisk {
public:
    ScratchDisk(std::filesystem::path dir, size_t bytes) : dir_(std::move(dir)) {
        error_ = privateMountsError();
        if (!error_.empty()) {
            return;
        }
        std::filesystem::create_directories(dir_);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            error_ = "cannot mount a tmpfs: " + std::string(std::strerror(errno));
            return;
        }
        mounted_ = true;
    }
    ~ScratchDisk() {
        if (mounted_) {
            umount2(dir_.c_str(), MNT_DETACH);
        }
    }
    ScratchDisk(const ScratchDisk&) = delete;
    ScratchDisk& operator=(const ScratchDisk&) = delete;

    // Why no disk could be made; tests skip with it.
    const std::string& error() const { return error_; }
    const std::filesystem::path& dir() const { return dir_; }

    // Fails while a file on it is open for writing.
    bool setReadOnly(bool readOnly) {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        return mount(nullptr, dir_.c_str(), nullptr, flags, nullptr) == 0;
    }

    // A filler file takes every free byte, down to the last one.
    void fill() {
        const int fd = ::open((dir_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        std::vector<char> chunk(64 * 1024, 'f');
        for (size_t size = chunk.size(); size > 0; size /= 2) {
            while (::write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
            }
        }
        ::close(fd);
    }
    void makeRoom() { std::filesystem::remove(dir_ / "filler"); }

private:
    std::filesystem::path dir_;
    std::string error_;
    bool mounted_ = false;
};

}  // namespace engine::store_test
