#include "engine/store/move_aside.h"

#include <array>
#include <system_error>

namespace engine::store_detail {
namespace {

// A left-behind rollback journal would be played back into the fresh store as if it were its
// own, so it travels with the file just like the write-ahead log and its index.
constexpr std::array<const char*, 3> kCompanionSuffixes = {"-wal", "-shm", "-journal"};

bool occupied(const std::filesystem::path& p) {
    std::error_code ec;
    // symlink_status so that even a dangling link counts as taken and is never replaced; a path
    // that cannot be examined counts as taken too.
    return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found;
}

bool freeForAll(const std::filesystem::path& candidate) {
    if (occupied(candidate)) {
        return false;
    }
    for (const char* suffix : kCompanionSuffixes) {
        if (occupied(withSuffix(candidate, suffix))) {
            return false;
        }
    }
    return true;
}

std::filesystem::path freeTarget(const std::filesystem::path& file) {
    for (int n = 1;; ++n) {
        std::filesystem::path target = withSuffix(file, ".corrupt-" + std::to_string(n));
        if (freeForAll(target)) {
            return target;
        }
    }
}

}  // namespace

std::filesystem::path withSuffix(const std::filesystem::path& file, std::string_view suffix) {
    std::filesystem::path p = file;
    p += suffix;
    return p;
}

MovedAside moveLogAside(const std::filesystem::path& file) {
    MovedAside result;
    const std::filesystem::path target = freeTarget(file);
    std::error_code ec;
    // The log first: an index left behind is rebuilt, a log left behind would be read again.
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::filesystem::path companion = withSuffix(file, suffix);
        if (!occupied(companion)) {
            continue;
        }
        std::filesystem::rename(companion, withSuffix(target, suffix), ec);
        if (ec) {
            result.error = "cannot rename " + companion.string() + ": " + ec.message();
            return result;
        }
        if (result.to.empty()) {
            result.to = withSuffix(target, suffix);
        }
    }
    return result;
}

MovedAside moveAside(const std::filesystem::path& file) {
    MovedAside result;
    const std::filesystem::path target = freeTarget(file);
    std::error_code ec;
    std::filesystem::rename(file, target, ec);
    if (ec) {
        result.error =
            "cannot rename " + file.string() + " to " + target.string() + ": " + ec.message();
        return result;
    }
    result.to = target;
    for (const char* suffix : kCompanionSuffixes) {
        const std::filesystem::path companion = withSuffix(file, suffix);
        if (!occupied(companion)) {
            continue;
        }
        std::filesystem::rename(companion, withSuffix(target, suffix), ec);
        if (ec && result.error.empty()) {
            result.error = "cannot rename " + companion.string() + ": " + ec.message();
        }
    }
    return result;
}

}  // namespace engine::store_detail
