#pragma once
// The vault's key in a file of the user, mode 0600, for sessions without a Secret Service.
//
// The file is created whole or not at all: the key is written to a new temporary file
// (O_EXCL), flushed, then linked to its name without replacing anything, so two instances that
// start together agree on the first key that lands. The key file's folder is flushed before
// the key is used. A file that is not a regular file of the user, or not exactly 32 bytes, is
// refused, never overwritten.

#include "platform/secret/key_store.h"

#include <filesystem>

namespace vrel::secret {

inline constexpr char KEY_FILE_NAME[] = "session.key";

class KeyFileStore final : public KeyStore {
public:
    explicit KeyFileStore(std::filesystem::path key_file) : m_key_file(std::move(key_file)) {}

    KeyStoreKind kind() const override { return KeyStoreKind::KeyFile; }
    Result<std::optional<SecretKey>> load() override;
    Result<SecretKey> load_or_create() override;

private:
    Result<void> create();

    std::filesystem::path m_key_file;
};

} // namespace vrel::secret
