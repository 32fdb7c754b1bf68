/*
 * Runs each vault operation under the process-wide vault lock, held in a local for the whole call,
 * so file access and sealing or unsealing happen as one step. load unseals the stored bytes and
 * accepts them only as UTF-8 text; store seals first and only then creates the directory and
 * replaces the file, so a sealing failure creates nothing.
 */
#include "core/vault/session_vault.h"

#include "core/util/utf8.h"
#include "core/vault/vault_files.h"
#include "core/vault/vault_texts.h"

#include <system_error>

namespace vrel::vault {

namespace {

// A std::system_error thrown while locking becomes VAULT_UNAVAILABLE rather than escaping.
Result<std::unique_lock<RankedMutex>> take_vault_lock() {
    try {
        return std::unique_lock(vault_lock());
    } catch (std::system_error const&) {
        return fail(VAULT_UNAVAILABLE);
    }
}

std::span<std::uint8_t const> bytes_of(std::string const& text) {
    return {reinterpret_cast<std::uint8_t const*>(text.data()), text.size()};
}

} // namespace

RankedMutex& vault_lock() {
    // A function-local static: one mutex for every SessionVault, built on first use.
    static RankedMutex lock(LockRank::Vault);
    return lock;
}

Result<std::optional<std::string>> SessionVault::load() {
    auto held = TRY(take_vault_lock());
    auto sealed = TRY(read_vault_file(m_directory));
    if (!sealed)
        return std::optional<std::string>();
    auto plain = TRY(crypt_session(m_protector, *sealed, CryptDirection::Unprotect));
    std::string text(plain.begin(), plain.end());
    if (!is_valid_utf8(text))
        return fail(SESSION_INVALID);
    return std::optional<std::string>(std::move(text));
}

Result<void> SessionVault::store(std::string const& document) {
    auto held = TRY(take_vault_lock());
    auto sealed = TRY(crypt_session(m_protector, bytes_of(document), CryptDirection::Protect));
    TRY(create_vault_directory(m_directory));
    return replace_vault_file(m_directory, sealed);
}

Result<void> SessionVault::remove() {
    auto held = TRY(take_vault_lock());
    return remove_vault_file(m_directory);
}

} // namespace vrel::vault
