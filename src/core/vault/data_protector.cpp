/*
 * Passes a buffer to the protector's protect or unprotect only once it fits the vault file's
 * 32-bit length.
 */
#include "core/vault/data_protector.h"

#include "core/vault/vault_texts.h"

namespace vrel::vault {

Result<Bytes> crypt_session(DataProtector& protector, std::span<std::uint8_t const> input, CryptDirection direction) {
    if (input.size() > MAX_CRYPT_BYTES)
        return fail(SESSION_INVALID);
    if (direction == CryptDirection::Protect)
        return protector.protect(input);
    return protector.unprotect(input);
}

} // namespace vrel::vault
