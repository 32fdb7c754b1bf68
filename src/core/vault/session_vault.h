#pragma once
// The vault of one directory: reading, sealing, replacing and deleting the stored document.
// Every file access here is made under VAULT_LOCK, the process-wide lock of the vault files,
// which callers take only while holding the Sessions lock and never the other way round.
//
// Blocking calls, made inline on the calling command's worker thread.

#include "core/ground/ranked_mutex.h"
#include "core/util/result.h"
#include "core/vault/data_protector.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace vrel::vault {

// VAULT_LOCK: one for the whole process, whatever directory the vault lives in.
RankedMutex& vault_lock();

class SessionVault {
public:
    // The directory is neither created nor checked here. The protector must outlive the vault.
    SessionVault(std::filesystem::path directory, DataProtector& protector)
        : m_directory(std::move(directory)), m_protector(protector) {}

    std::filesystem::path const& directory() const { return m_directory; }

    // The stored plain text, not parsed; none when there is no vault file (no directory is
    // created). Fails with VAULT_UNAVAILABLE, VAULT_FILE_UNAVAILABLE, VAULT_ACCESS_FAILED (a
    // damaged, foreign, empty or oversized file; a lost key) or SESSION_INVALID (not UTF-8).
    Result<std::optional<std::string>> load();

    // Seals the document, creates the directory when needed and replaces the vault file whole.
    // Fails with VAULT_UNAVAILABLE, VAULT_ACCESS_FAILED, SESSION_INVALID, VAULT_FILE_UNAVAILABLE
    // or SESSION_NOT_SAVED.
    Result<void> store(std::string const& document);

    // Deletes the vault file; none there is success. Fails with VAULT_UNAVAILABLE or
    // SESSION_NOT_CLEARED.
    Result<void> remove();

private:
    std::filesystem::path m_directory;
    DataProtector& m_protector;
};

} // namespace vrel::vault
