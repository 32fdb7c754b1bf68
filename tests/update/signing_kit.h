#pragma once
// Test help for the updater: a private folder, files in it, and minisign key pairs and signatures
// made at run time with the `minisign` command.

#include "../support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace vrel::update::test {

using vrel::test::read_file;
using TempDir = vrel::test::TempFolder;
using vrel::test::write_file;

inline std::string shell_quoted_text(std::string const& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string shell_quoted(std::filesystem::path const& path) { return shell_quoted_text(path.string()); }

inline bool run_quietly(std::string const& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline std::string base64(std::string const& bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned n = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) | std::uint8_t(bytes[i + 2]);
        out += {alphabet[n >> 18], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63], alphabet[n & 63]};
    }
    if (i + 1 == bytes.size()) {
        unsigned n = std::uint8_t(bytes[i]) << 16;
        out += {alphabet[n >> 18], alphabet[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        unsigned n = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8);
        out += {alphabet[n >> 18], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63], '='};
    }
    return out;
}

inline std::vector<std::uint8_t> bytes_of(std::string const& text) { return {text.begin(), text.end()}; }

// A minisign key pair without password, made in `folder` under `name`.
struct KeyPair {
    std::filesystem::path public_file;
    std::filesystem::path secret_file;

    static KeyPair make(std::filesystem::path const& folder, std::string const& name) {
        KeyPair pair{folder / (name + ".pub"), folder / (name + ".key")};
        EXPECT_TRUE(run_quietly("minisign -G -W -p " + shell_quoted(pair.public_file) + " -s " +
                                shell_quoted(pair.secret_file)));
        return pair;
    }

    // The base64 of the public-key file, as the build setting carries it.
    std::string public_base64() const { return base64(read_file(public_file)); }

    // The base64 of the signature file of `file` with `trusted_comment`; legacy: the
    // non-prehashed algorithm.
    std::string sign(std::filesystem::path const& file, std::string const& trusted_comment, bool legacy = false) const {
        return base64(sign_text(file, trusted_comment, legacy));
    }

    // The signature file itself.
    std::string sign_text(std::filesystem::path const& file, std::string const& trusted_comment,
                          bool legacy = false) const {
        auto signature = file.string() + ".minisig";
        std::filesystem::remove(signature);
        EXPECT_TRUE(run_quietly("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + shell_quoted(secret_file) +
                                " -m " + shell_quoted(file) + " -x " + shell_quoted(signature) + " -t " +
                                shell_quoted_text(trusted_comment)));
        return read_file(signature);
    }
};

} // namespace vrel::update::test
