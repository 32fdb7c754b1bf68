#pragma once
// Verification of minisign signatures, the scheme that signs update packages.
//
// Only the prehashed algorithm ("ED": Ed25519 over the BLAKE2b-512 digest of the package) is
// accepted; the legacy one ("Ed", over the raw bytes) is refused. The signature's key id must be
// the key's, the signature must verify, the global signature over the signature and the trusted
// comment must verify, and the trusted comment must carry the token `version:<v>` naming exactly
// the version the manifest announces: an older signed package cannot pass for a newer one.
//
// Pure functions over libsodium; any thread. Errors are short English texts for tests and
// diagnostics; the update flow reports its own fixed text.

#include "core/util/result.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace vrel::update {

struct MinisignKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> public_key{};
};

// `file_base64`: the base64 of a whole minisign public-key file (comment line and key line).
Result<MinisignKey> read_minisign_key(std::string_view file_base64);

// `signature_base64`: the base64 of a whole minisign signature file, as the manifest carries it.
Result<void> verify_minisign(MinisignKey const& key, std::string_view signature_base64,
                             std::span<std::uint8_t const> package, std::string_view version);

} // namespace vrel::update
