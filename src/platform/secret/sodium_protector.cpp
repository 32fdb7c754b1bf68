/*
 * Seals and opens byte strings with XChaCha20-Poly1305 under the key a KeyStore holds. protect
 * fetches or creates the key, writes the version byte and a fresh nonce as a header, and encrypts
 * behind it. unprotect checks the header, only loads an existing key, and decrypts. Both pass the
 * version byte as associated data, so a changed version byte fails authentication.
 */
#include "platform/secret/sodium_protector.h"

#include "core/util/fatal.h"
#include "core/vault/vault_texts.h"

#include <sodium.h>

namespace vrel::secret {

namespace {

constexpr std::size_t NONCE_BYTES = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t TAG_BYTES = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// The header is the version byte plus the nonce: 1 + 24 = 25 bytes.
constexpr std::size_t HEADER_BYTES = 1 + NONCE_BYTES;

static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == SECRET_KEY_BYTES);

auto refused() { return fail(vault::VAULT_ACCESS_FAILED); }

} // namespace

SodiumProtector::SodiumProtector(KeyStore& store) : m_store(store) { check(sodium_init() >= 0); }

Result<vault::Bytes> SodiumProtector::protect(std::span<std::uint8_t const> plain) {
    auto key = TRY(m_store.load_or_create());
    // The buffer is sized for header, input and tag: a 5-byte input gives 25 + 5 + 16 = 46 bytes,
    // and the resize below trims it to the length the library reports.
    vault::Bytes sealed(HEADER_BYTES + plain.size() + TAG_BYTES);
    sealed[0] = SEALED_FORMAT_VERSION;
    randombytes_buf(sealed.data() + 1, NONCE_BYTES);
    unsigned long long sealed_length = 0;
    // The associated data is sealed[0], the version byte, one byte long.
    int result = crypto_aead_xchacha20poly1305_ietf_encrypt(
        sealed.data() + HEADER_BYTES, &sealed_length, plain.data(), plain.size(), sealed.data(), 1, nullptr,
        sealed.data() + 1, key.bytes().data());
    if (result != 0)
        return refused();
    sealed.resize(HEADER_BYTES + sealed_length);
    return sealed;
}

Result<vault::Bytes> SodiumProtector::unprotect(std::span<std::uint8_t const> sealed) {
    // 41 bytes (25 of header, 16 of tag) is the shortest input that can hold an empty plaintext.
    if (sealed.size() < HEADER_BYTES + TAG_BYTES || sealed[0] != SEALED_FORMAT_VERSION)
        return refused();
    auto key = TRY(m_store.load());
    if (!key)
        return refused();
    // The plaintext is the sealed length less 41, so 46 sealed bytes give 5.
    vault::Bytes plain(sealed.size() - HEADER_BYTES - TAG_BYTES);
    unsigned long long plain_length = 0;
    int result = crypto_aead_xchacha20poly1305_ietf_decrypt(
        plain.data(), &plain_length, nullptr, sealed.data() + HEADER_BYTES, sealed.size() - HEADER_BYTES,
        sealed.data(), 1, sealed.data() + 1, key->bytes().data());
    if (result != 0)
        return refused();
    plain.resize(plain_length);
    return plain;
}

} // namespace vrel::secret
