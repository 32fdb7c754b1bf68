#pragma once
// Data protection for the session vault: sealing bytes under a secret of the current user, so
// that the vault file is unreadable to anyone else and any change to it is noticed. The
// platform layer implements it (authenticated encryption under a per-user key); core code and
// tests see only this interface.

#include "core/util/result.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vrel::vault {

using Bytes = std::vector<std::uint8_t>;

// Implementations are safe to call from several threads at once and may block (they may talk
// to a key store). Every failure is told as VAULT_ACCESS_FAILED: a missing or refused key, a
// damaged, truncated or foreign input. `unprotect` gives either the whole plain input or an
// error, never part of it.
class DataProtector {
public:
    virtual ~DataProtector() = default;
    virtual Result<Bytes> protect(std::span<std::uint8_t const> plain) = 0;
    virtual Result<Bytes> unprotect(std::span<std::uint8_t const> sealed) = 0;
};

enum class CryptDirection { Protect, Unprotect };

// The largest buffer the vault hands to a protector: a 32-bit length, as the vault file's
// format has always allowed.
inline constexpr std::uint64_t MAX_CRYPT_BYTES = 4'294'967'295u;

// Protects or unprotects; a buffer larger than MAX_CRYPT_BYTES fails with SESSION_INVALID
// before the protector is asked.
Result<Bytes> crypt_session(DataProtector& protector, std::span<std::uint8_t const> input, CryptDirection direction);

} // namespace vrel::vault
