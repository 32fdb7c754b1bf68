/*
 * Parses minisign public-key and signature files, each handed over as the base64 of the whole
 * file, and checks a package against them with libsodium. decode_file decodes a file, split_lines
 * splits it into lines, and the base64 of each line is decoded again. read_minisign_key yields the
 * key id and the Ed25519 key. verify_minisign compares that key id, checks both signatures with
 * the key and then matches the trusted comment's version token. Both entry points call sodium_init
 * first, which libsodium allows to be called repeatedly.
 */
#include "platform/update/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vrel::update {

namespace {

constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment: ";
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";
// Cap on the decoded size of a whole key or signature file.
constexpr std::size_t MAX_FILE_BYTES = 4096;

Result<void> start_sodium() {
    if (sodium_init() < 0)
        return fail("libsodium cannot start");
    return {};
}

// The standard alphabet and the padding sign. libsodium's decoder (1.0.18) reads every byte from
// 0x80 up as '/', so the text is held to the alphabet before it decodes anything.
bool is_base64_text(std::string_view text) {
    return std::ranges::all_of(text, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
               c == '=';
    });
}

// Strict standard base64 (padding required, no spaces inside).
Result<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    // 8192 characters decode to at most 6144 bytes; decode_file then holds the result to 4096.
    if (text.size() > MAX_FILE_BYTES * 2)
        return fail("base64 too long");
    if (!is_base64_text(text))
        return fail("malformed base64");
    // Three spare bytes of room: 8 characters get a 9-byte buffer for at most 6 decoded bytes.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    char const* end = nullptr;
    // The end check requires the whole text to be consumed, so trailing characters after the
    // padding fail. With no ignore set, no character is skipped.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return fail("malformed base64");
    bytes.resize(length);
    return bytes;
}

// The lines of a text file; a final line feed ends the last line, "\r\n" counts as one.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    // Empty text gives no lines; "a\nb\n" gives two; "a\n\nb" gives three, the middle one empty.
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

Result<std::string> decode_file(std::string_view file_base64) {
    auto bytes = TRY(decode_base64(file_base64));
    if (bytes.size() > MAX_FILE_BYTES)
        return fail("file too long");
    return std::string(bytes.begin(), bytes.end());
}

// The version named by the trusted comment: exactly one whitespace-separated token
// "version:<v>".
std::optional<std::string_view> signed_version(std::string_view comment) {
    std::optional<std::string_view> found;
    std::size_t position = 0;
    while (position < comment.size()) {
        // Tokens are split at spaces and tabs. "file:x version:1.2.0" yields "1.2.0", and a bare
        // "version:" yields an empty version.
        auto start = comment.find_first_not_of(" \t", position);
        if (start == std::string_view::npos)
            break;
        auto end = comment.find_first_of(" \t", start);
        auto token = comment.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (token.starts_with("version:")) {
            if (found)
                return std::nullopt; // two versions name none
            found = token.substr(std::strlen("version:"));
        }
        // The next search starts at the separator that ended this token.
        position = end == std::string_view::npos ? comment.size() : end;
    }
    return found;
}

} // namespace

Result<MinisignKey> read_minisign_key(std::string_view file_base64) {
    TRY(start_sodium());
    auto file = TRY(decode_file(file_base64));
    auto lines = split_lines(file);
    // Exactly two lines are allowed: the untrusted comment, then the key line.
    if (lines.size() != 2 || !lines[0].starts_with(UNTRUSTED_PREFIX))
        return fail("not a minisign public-key file");
    auto key = TRY(decode_base64(lines[1]));
    // 42 bytes: the two algorithm bytes "Ed", the 8-byte key id and the 32-byte public key.
    if (key.size() != 2 + 8 + 32 || key[0] != 'E' || key[1] != 'd')
        return fail("not an Ed25519 minisign key");
    MinisignKey result;
    std::copy_n(key.begin() + 2, 8, result.key_id.begin());
    std::copy_n(key.begin() + 10, 32, result.public_key.begin());
    return result;
}

Result<void> verify_minisign(MinisignKey const& key, std::string_view signature_base64,
                             std::span<std::uint8_t const> package, std::string_view version) {
    TRY(start_sodium());
    auto file = TRY(decode_file(signature_base64));
    auto lines = split_lines(file);
    if (lines.size() != 4 || !lines[0].starts_with(UNTRUSTED_PREFIX) || !lines[2].starts_with(TRUSTED_PREFIX))
        return fail("not a minisign signature file");
    auto signature = TRY(decode_base64(lines[1]));
    // 2 + 8 + 64 = 74 bytes: the algorithm, the key id and the Ed25519 signature.
    if (signature.size() != 2 + 8 + crypto_sign_BYTES)
        return fail("malformed signature");
    if (signature[0] != 'E' || signature[1] != 'D')
        return fail("only prehashed signatures are accepted");
    if (!std::equal(key.key_id.begin(), key.key_id.end(), signature.begin() + 2))
        return fail("signed with another key");
    std::uint8_t const* signature_bytes = signature.data() + 10;

    // An unkeyed BLAKE2b digest of 64 bytes over the whole package, which is what the prehashed
    // signature covers.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    if (crypto_generichash(digest.data(), digest.size(), package.data(), package.size(), nullptr, 0) != 0)
        return fail("cannot hash the package");
    if (crypto_sign_verify_detached(signature_bytes, digest.data(), digest.size(), key.public_key.data()) != 0)
        return fail("signature does not match the package");

    // The comment as it was signed, without its prefix and with no trimming.
    auto comment = lines[2].substr(TRUSTED_PREFIX.size());
    auto global = TRY(decode_base64(lines[3]));
    if (global.size() != crypto_sign_BYTES)
        return fail("malformed global signature");
    // The global signature covers the 64 signature bytes followed by the comment text. This binds
    // the comment to this very signature.
    std::vector<std::uint8_t> signed_text(signature_bytes, signature_bytes + crypto_sign_BYTES);
    signed_text.insert(signed_text.end(), comment.begin(), comment.end());
    if (crypto_sign_verify_detached(global.data(), signed_text.data(), signed_text.size(), key.public_key.data()) != 0)
        return fail("trusted comment does not verify");

    auto named = signed_version(comment);
    if (!named)
        return fail("trusted comment names no version");
    // The comparison is byte for byte with no normalising, so "1.2" does not match "1.2.0".
    if (*named != version)
        return fail("signed for another version");
    return {};
}

} // namespace vrel::update
