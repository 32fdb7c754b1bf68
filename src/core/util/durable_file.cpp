/*
 * Replaces a file durably. The bytes go to a temporary file, which is fsynced and closed, renamed
 * over the target, and then the target's folder is fsynced. A failure reports the step where it
 * stopped and its errno.
 */
#include "core/util/durable_file.h"

#include "core/util/unique_fd.h"
#include "core/util/write_all.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vrel {

namespace {

// Retries while a signal interrupts the call (EINTR). O_CLOEXEC keeps the descriptor from passing
// to exec'd programs.
UniqueFd open_retrying(std::string const& path, int flags, mode_t mode = 0) {
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return UniqueFd(fd);
}

// The default errno is read at the call. It must come right after the failing call, before
// anything else can change errno.
std::unexpected<DurableWriteFailure> failed(DurableWriteStep step, int error_number = errno) {
    return std::unexpected(DurableWriteFailure{step, error_number});
}

} // namespace

std::expected<void, DurableWriteFailure> replace_file_durably(std::string const& temporary, std::string const& target,
                                                              std::string_view bytes) {
    // O_NONBLOCK keeps the open from waiting when the path is a FIFO.
    UniqueFd file = open_retrying(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (!file.valid())
        return failed(DurableWriteStep::Open);
    if (int error = write_all(file.get(), bytes); error != 0)
        return failed(DurableWriteStep::Write, error);
    // Data is on disk before the rename, so the target never names unflushed content. close is
    // checked because it can report a deferred write error.
    if (::fsync(file.get()) != 0 || !file.close())
        return failed(DurableWriteStep::Flush);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return failed(DurableWriteStep::Move);
    // By now the target already holds the new bytes; only the rename's own persistence is at
    // stake.
    if (int error = flush_folder(parent_folder(target)); error != 0)
        return failed(DurableWriteStep::FlushFolder, error);
    return {};
}

int flush_folder(std::string const& folder) {
    UniqueFd fd = open_retrying(folder, O_RDONLY | O_DIRECTORY);
    if (!fd.valid())
        return errno;
    if (::fsync(fd.get()) != 0)
        return errno;
    return 0;
}

// For example, "a/b/c" gives "a/b", "/x" gives "/" and "x" gives ".".
std::string parent_folder(std::string const& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

} // namespace vrel
