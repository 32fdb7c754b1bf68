/*
 * Does the plain POSIX file work of the vault directory: a size-capped read of the sealed file,
 * directory creation, durable replacement through a temporary sibling, deletion and the
 * cross-process writer lock. Every open adds close-on-exec and retries on EINTR, and callers read
 * errno right after a failed open to tell a missing file from any other failure.
 */
#include "core/vault/vault_files.h"

#include "core/util/durable_file.h"
#include "core/vault/vault_texts.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vrel::vault {

namespace {

namespace fs = std::filesystem;

UniqueFd open_retrying(fs::path const& path, int flags, mode_t mode = 0) {
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    // A failed open gives an invalid UniqueFd and leaves errno as open set it, which the callers
    // inspect.
    return UniqueFd(fd);
}


// Reads up to `limit + 1` bytes so that a file that grew after fstat is still caught.
std::optional<Bytes> read_at_most(int fd, std::size_t limit) {
    // With a limit of 1 MiB the buffer holds 1,048,577 bytes; filling it means the file is over
    // the limit.
    Bytes bytes(limit + 1);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

} // namespace

Result<std::optional<Bytes>> read_vault_file(fs::path const& directory) {
    UniqueFd fd = open_retrying(directory / VAULT_FILE_NAME, O_RDONLY);
    if (!fd.valid()) {
        if (errno == ENOENT)
            return std::optional<Bytes>();
        return fail(VAULT_FILE_UNAVAILABLE);
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return fail(VAULT_FILE_UNAVAILABLE);
    // Refuses a file already too large before reading; the size check after the read still catches
    // one that grew.
    if (status.st_size > static_cast<off_t>(MAX_VAULT_FILE_BYTES))
        return fail(VAULT_ACCESS_FAILED);
    auto bytes = read_at_most(fd.get(), MAX_VAULT_FILE_BYTES);
    if (!bytes)
        return fail(VAULT_FILE_UNAVAILABLE);
    if (bytes->size() > MAX_VAULT_FILE_BYTES)
        return fail(VAULT_ACCESS_FAILED);
    return std::optional<Bytes>(std::move(*bytes));
}

Result<void> create_vault_directory(fs::path const& directory) {
    std::error_code error;
    fs::create_directories(directory, error);
    // The is_directory check makes success mean a directory is really there afterwards.
    if (error || !fs::is_directory(directory, error))
        return fail(VAULT_FILE_UNAVAILABLE);
    return {};
}

Result<void> replace_vault_file(fs::path const& directory, std::span<std::uint8_t const> bytes) {
    std::string_view const text(reinterpret_cast<char const*>(bytes.data()), bytes.size());
    if (!replace_file_durably(directory / VAULT_TEMP_FILE_NAME, directory / VAULT_FILE_NAME, text))
        return fail(SESSION_NOT_SAVED);
    return {};
}

Result<void> remove_vault_file(fs::path const& directory) {
    if (::unlink((directory / VAULT_FILE_NAME).c_str()) == 0 || errno == ENOENT)
        return {};
    return fail(SESSION_NOT_CLEARED);
}

Result<std::optional<VaultWriterLock>> VaultWriterLock::acquire(fs::path const& directory) {
    // O_CREAT makes the lock file on first use, yet ENOENT still comes when the directory itself
    // is missing; O_NOFOLLOW makes a symbolic link there fail rather than be followed.
    UniqueFd fd = open_retrying(directory / VAULT_LOCK_FILE_NAME, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (!fd.valid()) {
        if (errno == ENOENT)
            return std::optional<VaultWriterLock>();
        return fail(VAULT_UNAVAILABLE);
    }
    int locked;
    // Blocks until the other holder drops the lock; a signal only restarts the wait.
    do
        locked = ::flock(fd.get(), LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0)
        return fail(VAULT_UNAVAILABLE);
    return std::optional<VaultWriterLock>(VaultWriterLock(std::move(fd)));
}

} // namespace vrel::vault
