#pragma once
// The hash source ("'sha256-…'") that a security policy names a script by.

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

namespace vrel::test {

inline std::string sha256_source(std::string const& bytes) {
    EXPECT_GE(sodium_init(), 0);
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size());
    char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(base64) + "'";
}

} // namespace vrel::test
