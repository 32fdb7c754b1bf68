/*
 * Makes the vault key from random bytes or from given bytes, and moves it. Wherever a key leaves a
 * buffer behind, the moved-from source or a destroyed key, that buffer is zeroed with
 * sodium_memzero.
 */
#include "platform/secret/secret_key.h"

#include "core/util/fatal.h"

#include <algorithm>

#include <sodium.h>

namespace vrel::secret {

SecretKey SecretKey::random() {
    // randombytes_buf needs libsodium initialised, and calling sodium_init again is harmless.
    check(sodium_init() >= 0);
    SecretKey key;
    randombytes_buf(key.m_bytes.data(), key.m_bytes.size());
    return key;
}

SecretKey SecretKey::from_bytes(std::span<std::uint8_t const, SECRET_KEY_BYTES> bytes) {
    SecretKey key;
    std::ranges::copy(bytes, key.m_bytes.begin());
    return key;
}

SecretKey::SecretKey(SecretKey&& other) noexcept : m_bytes(other.m_bytes) {
    sodium_memzero(other.m_bytes.data(), other.m_bytes.size());
}

SecretKey& SecretKey::operator=(SecretKey&& other) noexcept {
    if (this != &other) {
        m_bytes = other.m_bytes;
        sodium_memzero(other.m_bytes.data(), other.m_bytes.size());
    }
    return *this;
}

SecretKey::~SecretKey() { sodium_memzero(m_bytes.data(), m_bytes.size()); }

} // namespace vrel::secret
