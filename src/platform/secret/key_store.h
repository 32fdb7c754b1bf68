#pragma once
// Where the vault's key is kept. Two kinds: the Secret Service of the desktop session, and a
// key file of the user where no Secret Service answers.

#include "core/util/result.h"
#include "platform/secret/secret_key.h"

#include <optional>

namespace vrel::secret {

enum class KeyStoreKind { SecretService, KeyFile };

// Blocking calls; any thread. Failures are told with the vault's access text.
class KeyStore {
public:
    virtual ~KeyStore() = default;

    virtual KeyStoreKind kind() const = 0;

    // The stored key, or none when there is none yet. Never creates one, so a vault whose key
    // is gone stays unreadable instead of being "read" under a new key.
    virtual Result<std::optional<SecretKey>> load() = 0;

    // The stored key, created and made durable first when there is none. Two processes that
    // create at once end up using the same key.
    virtual Result<SecretKey> load_or_create() = 0;
};

} // namespace vrel::secret
