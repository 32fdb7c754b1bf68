/*
 * Carries out the session vault commands over the shared last-seen map. A read loads the vault
 * file and records its text for the calling view. A write merges the value against that record and
 * the current file, then stores and records the result. A clear deletes the file and empties the
 * map.
 */
#include "core/vault/session_commands.h"

#include "core/vault/session_items.h"
#include "core/vault/session_merge.h"
#include "core/vault/session_vault.h"
#include "core/vault/vault_files.h"
#include "core/vault/vault_texts.h"


namespace vrel::vault {

namespace {

Result<SessionVault> open_vault(VaultAccess const& access) {
    if (!access.directory)
        return fail(access.directory.error().text);
    return SessionVault(*access.directory, access.protector);
}

// Writers of every process take the lock file, so the directory must exist first.
Result<VaultWriterLock> lock_writers_for_write(std::filesystem::path const& directory) {
    TRY(create_vault_directory(directory));
    auto writers = TRY(VaultWriterLock::acquire(directory));
    if (!writers)
        return fail(VAULT_UNAVAILABLE);
    return std::move(*writers);
}

Result<std::string> merged_document(std::optional<std::string> const& base_text,
                                    std::optional<std::string> const& stored_text, std::string const& value) {
    // This is a three-way merge of what the caller last saw, the file as it is now, and the
    // caller's value.
    auto base = TRY(decode_session_items(base_text));
    auto stored = TRY(decode_session_items(stored_text));
    auto submitted = TRY(decode_session_items(value));
    auto merged = TRY(merge_session_items(base, std::move(stored), submitted));
    auto document = encode_session_document(merged);
    // The size is checked again after merging, because a 30000-byte value merged with other stored
    // items can exceed 32768 bytes, and then nothing is stored.
    if (document.size() > MAX_SESSION_BYTES)
        return fail(SESSION_TOO_LARGE);
    return document;
}

} // namespace

Result<std::optional<std::string>> read_session(LastSeen& last_seen, VaultAccess const& access, ViewId caller) {
    auto vault = TRY(open_vault(access));
    auto sessions = last_seen.lock();
    auto text = TRY(vault.load());
    (*sessions)[caller] = text;
    return text;
}

Result<void> write_session(LastSeen& last_seen, VaultAccess const& access, ViewId caller, std::string const& value) {
    if (value.size() > MAX_SESSION_BYTES)
        return fail(SESSION_TOO_LARGE);
    auto vault = TRY(open_vault(access));
    auto sessions = last_seen.lock();
    auto& seen = (*sessions)[caller];
    if (!seen)
        return fail(SESSION_NOT_READ);
    std::string document;
    {
        // Held from the load to the rename: another process cannot store in between, so the
        // merge is never made against a document that is already stale.
        auto writers = TRY(lock_writers_for_write(vault.directory()));
        auto stored_text = TRY(vault.load());
        document = TRY(merged_document(*seen, stored_text, value));
        TRY(vault.store(document));
    }
    // Recorded only after the store succeeded, so the next write merges against what is now on
    // disk.
    seen = std::move(document);
    return {};
}

Result<void> clear_session(LastSeen& last_seen, VaultAccess const& access) {
    auto vault = TRY(open_vault(access));
    auto sessions = last_seen.lock();
    {
        auto writers = TRY(VaultWriterLock::acquire(vault.directory()));
        TRY(vault.remove());
    }
    *sessions = {};
    return {};
}

} // namespace vrel::vault
