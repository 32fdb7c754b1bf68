#pragma once
// The files of the vault directory and the plain file work on them. No locking happens here
// except in VaultWriterLock; SessionVault decides which locks are held around each call.
//
//   "session.dpapi"       the sealed document
//   "session.dpapi.next"  the temporary sibling a write fills, flushes and renames over it
//   "session.dpapi.lock"  the lock file that serialises writers of all processes; never deleted
//
// Blocking calls; any thread.

#include "core/util/result.h"
#include "core/util/unique_fd.h"
#include "core/vault/data_protector.h"

#include <cstddef>
#include <filesystem>
#include <optional>

namespace vrel::vault {

inline constexpr char VAULT_FILE_NAME[] = "session.dpapi";
inline constexpr char VAULT_TEMP_FILE_NAME[] = "session.dpapi.next";
inline constexpr char VAULT_LOCK_FILE_NAME[] = "session.dpapi.lock";

// A sealed document of at most 32 KiB never comes near this; a larger file is damaged.
inline constexpr std::size_t MAX_VAULT_FILE_BYTES = 1024 * 1024;

// The whole vault file, or none when it does not exist. Fails with VAULT_FILE_UNAVAILABLE when
// it cannot be read, and with VAULT_ACCESS_FAILED when it is larger than MAX_VAULT_FILE_BYTES.
Result<std::optional<Bytes>> read_vault_file(std::filesystem::path const& directory);

// Creates the directory with every missing parent. Fails with VAULT_FILE_UNAVAILABLE.
Result<void> create_vault_directory(std::filesystem::path const& directory);

// Writes the bytes to the temporary sibling, flushes it to disk, renames it over the vault file
// and flushes the directory, so that after a crash or power loss the vault holds the old or the
// new document whole. Fails with SESSION_NOT_SAVED; the vault file is then unchanged unless only
// the final directory flush failed.
Result<void> replace_vault_file(std::filesystem::path const& directory, std::span<std::uint8_t const> bytes);

// Deletes the vault file; a missing file is success. Fails with SESSION_NOT_CLEARED.
Result<void> remove_vault_file(std::filesystem::path const& directory);

// An exclusive flock on the lock file of a vault directory, held until dropped. Two desktop
// processes that share a vault take it around their whole read-merge-replace (or delete), so
// neither can overwrite the other's temporary file nor store a merge made against a stale
// document. The kernel drops it when its holder dies.
class VaultWriterLock {
public:
    // Waits for the lock. `std::nullopt` when the directory does not exist (nothing to guard);
    // fails with VAULT_UNAVAILABLE when the lock file cannot be opened or locked.
    static Result<std::optional<VaultWriterLock>> acquire(std::filesystem::path const& directory);

private:
    explicit VaultWriterLock(UniqueFd fd) : m_fd(std::move(fd)) {}
    UniqueFd m_fd;
};

} // namespace vrel::vault
