#pragma once
// The vault's key in the Secret Service of the desktop session (GNOME Keyring, KWallet, …),
// where desktop applications on this platform keep such keys: one item of the schema named for
// the application identifier, in the default collection, holding the key in base64.
//
// Creation is serialised across processes by a lock file, and the key is read back after it is
// stored, so instances that start together use the one key that the service kept.

#include "core/config/identity.h"
#include "platform/secret/key_store.h"

#include <filesystem>

namespace vrel::secret {

// Named for the application identifier.
inline constexpr char const* SECRET_SCHEMA_NAME = IDENTIFIER.data();

class SecretServiceStore final : public KeyStore {
public:
    // `creation_lock_file` is created when a key must be created; its folder must exist then.
    explicit SecretServiceStore(std::filesystem::path creation_lock_file)
        : m_creation_lock_file(std::move(creation_lock_file)) {}

    // True when a Secret Service answers on the session bus. Blocking; a missing session bus
    // answers false.
    static bool answers();

    // True when the service answers and can keep the key without asking the user anything: it
    // holds the key already, or it has a default collection to put it in. A service that would
    // first have to create a collection opens a prompt, which nobody may be there to answer
    // (a headless session), so such a service is not used.
    static bool usable();

    KeyStoreKind kind() const override { return KeyStoreKind::SecretService; }
    Result<std::optional<SecretKey>> load() override;
    Result<SecretKey> load_or_create() override;

    // Deletes the stored key, for tests and for a user who wants a fresh vault.
    Result<void> forget();

private:
    std::filesystem::path m_creation_lock_file;
};

} // namespace vrel::secret
