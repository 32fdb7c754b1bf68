#pragma once
// The data protection the desktop uses for its session vault, under one key per user (diagnostic
// runs included, as they keep only their vault apart): the Secret Service of the session keeps
// the key where one answers on the session bus; otherwise a key file in the application's local
// data directory does. The choice is made once, at first use (not at start-up, so the main thread
// never waits for the bus), and kept for the process's life, so one run never mixes keys.

#include "core/vault/data_protector.h"
#include "platform/secret/key_store.h"
#include "platform/secret/sodium_protector.h"

#include <filesystem>
#include <memory>
#include <mutex>

namespace vrel::secret {

class UserDataProtector final : public vault::DataProtector {
public:
    // `key_directory`: the application's local data directory; it holds the key file, or the
    // lock file that serialises the creation of a Secret Service key.
    explicit UserDataProtector(std::filesystem::path key_directory) : m_key_directory(std::move(key_directory)) {}

    Result<vault::Bytes> protect(std::span<std::uint8_t const> plain) override;
    Result<vault::Bytes> unprotect(std::span<std::uint8_t const> sealed) override;

    // The store in use, chosen now if not yet. Blocking on first call.
    KeyStoreKind store_kind();

private:
    SodiumProtector& protector();

    std::filesystem::path m_key_directory;
    std::mutex m_choice_lock;
    std::unique_ptr<KeyStore> m_store;
    std::unique_ptr<SodiumProtector> m_protector;
};

} // namespace vrel::secret
