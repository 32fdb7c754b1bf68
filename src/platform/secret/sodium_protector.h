#pragma once
// Data protection with libsodium's XChaCha20-Poly1305 under the key of a KeyStore.
//
// Sealed form: one version byte (1), the 24-byte random nonce, then the ciphertext with its
// 16-byte tag. The version byte is bound in as associated data. Every seal draws a new nonce,
// which a 192-bit nonce allows without counting.

#include "core/vault/data_protector.h"
#include "platform/secret/key_store.h"

namespace vrel::secret {

inline constexpr std::uint8_t SEALED_FORMAT_VERSION = 1;

class SodiumProtector final : public vault::DataProtector {
public:
    // The store must outlive the protector.
    explicit SodiumProtector(KeyStore& store);

    // Creates the key when there is none yet.
    Result<vault::Bytes> protect(std::span<std::uint8_t const> plain) override;

    // Never creates a key: without one the input is unreadable. Gives the whole plain input or
    // VAULT_ACCESS_FAILED for a short, foreign, damaged or unknown-version input.
    Result<vault::Bytes> unprotect(std::span<std::uint8_t const> sealed) override;

private:
    KeyStore& m_store;
};

} // namespace vrel::secret
