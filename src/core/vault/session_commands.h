#pragma once
// The work of the three session commands: `read_session`, `write_session`, `clear_session`
// (the command table reaches them through session_command_bodies.h). The caller check of the
// command (the web system's origin only) runs before them; they do the rest, on the command's
// worker thread, blocking it for the file and protection work.
//
// Locks, always in this order: the Sessions lock (held for the whole body), the writers' lock
// file of the vault directory (across processes; from the load to the rename of a write, around
// the delete of a clear), VAULT_LOCK (inside SessionVault, around each file access). Under
// VAULT_LOCK only the data protector may lock further: a key store that must create the user's
// key serialises that with its own lock file, which nothing else takes.

#include "core/util/result.h"
#include "core/vault/data_protector.h"
#include "core/vault/sessions.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace vrel::vault {

// Largest accepted size in bytes, inclusive, of a written value and of the merged document.
inline constexpr std::size_t MAX_SESSION_BYTES = 32768;

// The Sessions lock guards `last_seen`: per caller's web view, the document text it last
// read (none: there was no vault) or last stored. A write is merged against its caller's entry;
// a caller without one must read first.
using LastSeen = Guarded<LastSeenDocuments>;

// Where and how the vault is kept: the resolved vault directory (or the failure to resolve it)
// and the data protector, which must outlive the call.
struct VaultAccess {
    Result<std::filesystem::path> directory;
    DataProtector& protector;
};

// The stored text exactly as stored (not validated), or none when there is no vault file.
// Sets the caller's entry. Fails with the vault's load texts; the map is then unchanged.
Result<std::optional<std::string>> read_session(LastSeen& last_seen, VaultAccess const& vault, ViewId caller);

// Merges `value` (a document or a legacy document) against the caller's entry and the stored
// document, stores the merged document and makes it the caller's entry. Fails with
// SESSION_TOO_LARGE (checked before anything else), SESSION_NOT_READ, the load and decode texts,
// SESSION_CHANGED_ELSEWHERE, or the store's texts; on failure the map and the vault file are as
// they were. The vault directory is created before the load, since the writers' lock file lives
// in it (VAULT_FILE_UNAVAILABLE when it cannot be).
Result<void> write_session(LastSeen& last_seen, VaultAccess const& vault, ViewId caller, std::string const& value);

// Deletes the vault file (none is fine) and forgets every caller's entry. Fails with
// VAULT_UNAVAILABLE (no vault directory, or the writers' lock cannot be taken) or
// SESSION_NOT_CLEARED; the map is then unchanged.
Result<void> clear_session(LastSeen& last_seen, VaultAccess const& vault);

} // namespace vrel::vault
