/*
 * Checks verify_minisign against signatures made on the spot by two key pairs. The fixture writes
 * two package files into a temporary folder and makes a release key pair; its verify helper parses
 * a base64 key first, returning that parse error if there is one, then verifies the given bytes
 * for a version. One case must pass. Each refusal case runs an arrange function that returns a
 * signature and may alter the bytes or the key, and the error text must equal the case's reason
 * exactly. The helpers rewrite lines of a signature file or plant a stray byte to build malformed
 * input.
 */
#include "platform/update/minisign.h"

#include "signing_kit.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vrel::update::test {
namespace {

class MinisignTest : public ::testing::Test {
  public:
    MinisignTest() {
        package = folder.path() / "package.zip";
        other = folder.path() / "other.zip";
        write_file(package, "the package of 1.0.4");
        write_file(other, "the package of 1.0.2");
    }

    // The default version is what every trusted comment is checked against, so a signature made
    // for 1.0.2 or 1.0.44 is refused here.
    Result<void> verify(std::string const& key_base64, std::string const& signature, std::string const& bytes,
                        std::string const& version = "1.0.4") {
        auto key = read_minisign_key(key_base64);
        if (!key)
            return std::unexpected(key.error());
        auto data = bytes_of(bytes);
        return verify_minisign(*key, signature, data, version);
    }

    TempDir folder;
    // Members are built in declaration order, so the folder exists before the key pair is made
    // inside it; package and other are set in the constructor body, after both.
    KeyPair release = KeyPair::make(folder.path(), "release");
    std::filesystem::path package;
    std::filesystem::path other;
    // Must stay equal to the bytes written to package, since signatures are made over the file but
    // checked against these bytes.
    std::string const content = "the package of 1.0.4";
};

TEST_F(MinisignTest, APrehashedSignatureWithTheVersionInItsTrustedCommentVerifies) {
    // The version field sits among tab-separated fields, and the verifier must find it there.
    auto signature = release.sign(package, "timestamp:1765700000\tfile:package.zip\tversion:1.0.4");
    auto verified = verify(release.public_base64(), signature, content);
    EXPECT_TRUE(verified.has_value()) << verified.error().text;
}

// name becomes the test's suffix through the instantiation's name generator; reason is compared
// with the error text byte for byte.
struct RefusalCase {
    char const* name;
    char const* reason;
    // Returns the signature and may change the package bytes or the key.
    std::string (*arrange)(MinisignTest&, KeyPair const& release, KeyPair const& stranger, std::string& bytes,
                           std::string& key);
};

class MinisignRefusal : public MinisignTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MinisignRefusal, IsRefused) {
    // A second key pair in the same folder under another name, for the cases that sign or verify
    // with the wrong key.
    auto stranger = KeyPair::make(folder.path(), "stranger");
    std::string bytes = content;
    std::string key = release.public_base64();
    auto signature = GetParam().arrange(*this, release, stranger, bytes, key);
    auto verified = verify(key, signature, bytes);
    ASSERT_FALSE(verified.has_value());
    EXPECT_EQ(verified.error().text, GetParam().reason);
}

std::filesystem::path package_of(MinisignTest& test) { return test.package; }
std::filesystem::path other_of(MinisignTest& test) { return test.other; }

// The base64 of `signature_file` with its line `index` (0-based) replaced.
std::string with_line(std::string const& signature_file, std::size_t index, std::string const& line) {
    std::vector<std::string> lines;
    std::istringstream stream(signature_file);
    for (std::string each; std::getline(stream, each);)
        lines.push_back(each);
    // at() throws for an index past the last line rather than growing the list.
    lines.at(index) = line;
    std::string joined;
    // Every line, the last one included, gets a newline back, so an input without a final newline
    // gains one.
    for (auto const& each : lines)
        joined += each + "\n";
    return base64(joined);
}

// The base64 of `file` with its untrusted comment (which no signature covers) set so that the
// base64 holds a '/', and that '/' replaced by `stray`. A reader that takes a stray byte for '/'
// decodes it to the very file that was signed.
std::string with_stray_byte(std::string const& file, unsigned char stray) {
    auto encoded = with_line(file, 0, "untrusted comment: ?????");
    auto slash = encoded.find('/');
    // If no '/' turns up, the case records a failure and returns the encoding unchanged.
    EXPECT_NE(slash, std::string::npos) << "the comment's base64 holds no '/'";
    if (slash != std::string::npos)
        encoded[slash] = static_cast<char>(stray);
    return encoded;
}

// Stray is a template argument so that each byte value gives a plain function matching the arrange
// pointer, with no capture needed.
template <unsigned char Stray>
std::string signature_with_stray_byte(MinisignTest& t, KeyPair const& release, KeyPair const&, std::string&,
                                      std::string&) {
    return with_stray_byte(release.sign_text(package_of(t), "version:1.0.4"), Stray);
}

template <unsigned char Stray>
std::string key_with_stray_byte(MinisignTest& t, KeyPair const& release, KeyPair const&, std::string&,
                                std::string& key) {
    // The signature stays valid and only the key's base64 is corrupted, so the refusal must come
    // from parsing the key.
    key = with_stray_byte(read_file(release.public_file), Stray);
    return release.sign(package_of(t), "version:1.0.4");
}

// Each name must be unique and usable as a test-name suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, MinisignRefusal,
    ::testing::Values(
        RefusalCase{"another_key", "signed with another key",
                    [](MinisignTest& t, KeyPair const&, KeyPair const& stranger, std::string&, std::string&) {
                        return stranger.sign(package_of(t), "version:1.0.4");
                    }},
        RefusalCase{
            "the_key_of_another_signer", "signed with another key",
            [](MinisignTest& t, KeyPair const& release, KeyPair const& stranger, std::string&, std::string& key) {
                key = stranger.public_base64();
                return release.sign(package_of(t), "version:1.0.4");
            }},
        RefusalCase{"tampered_package", "signature does not match the package",
                    [](MinisignTest& t, KeyPair const& release, KeyPair const&, std::string& bytes, std::string&) {
                        // Flips the low bit of the fifth byte, so 'p' (0x70) becomes 'q' (0x71),
                        // while the signature still covers the file's original bytes.
                        bytes[4] ^= 1;
                        return release.sign(package_of(t), "version:1.0.4");
                    }},
        RefusalCase{"signature_of_another_package", "signature does not match the package",
                    [](MinisignTest& t, KeyPair const& release, KeyPair const&, std::string&, std::string&) {
                        return release.sign(other_of(t), "version:1.0.4");
                    }},
        RefusalCase{"trusted_comment_without_version", "trusted comment names no version",
                    [](MinisignTest& t, KeyPair const& release, KeyPair const&, std::string&, std::string&) {
                        return release.sign(package_of(t), "timestamp:1765700000\tfile:package.zip");
                    }},
        RefusalCase{"trusted_comment_with_another_version", "signed for another version",
                    [](MinisignTest& t, KeyPair const& release, KeyPair const&, std::string&, std::string&) {
                        return release.sign(package_of(t), "version:1.0.2");
                    }},
        RefusalCase{"trusted_comment_with_a_version_prefix", "signed for another version",
                    [](MinisignTest& t, KeyPair const& release, KeyPair const&, std::string&, std::string&) {
                        // 1.0.44 starts with 1.0.4, so the version must be compared whole, not as
                        // a prefix.
                        return release.sign(package_of(t), "version:1.0.44");
                    }},
        RefusalCase{"trusted_comment_with_two_versions", "trusted comment names no version",
                    [](MinisignTest& t, KeyPair const& release, KeyPair const&, std::string&, std::string&) {
                        // A comment with two version fields counts as naming none, rather than
                        // taking either of them.
                        return release.sign(package_of(t), "version:1.0.4 version:1.0.2");
                    }},
        RefusalCase{"trusted_comment_changed_after_signing", "trusted comment does not verify",
                    [](MinisignTest& t, KeyPair const& release, KeyPair const&, std::string&, std::string&) {
                        auto signature = release.sign_text(package_of(t), "version:1.0.2");
                        // Index 2 is the trusted comment; rewriting it after signing leaves the
                        // global signature covering the old text.
                        return with_line(signature, 2, "trusted comment: version:1.0.4");
                    }},
        RefusalCase{"legacy_signature_over_the_raw_bytes", "only prehashed signatures are accepted",
                    [](MinisignTest& t, KeyPair const& release, KeyPair const&, std::string&, std::string&) {
                        return release.sign(package_of(t), "version:1.0.4", true);
                    }},
        RefusalCase{"signature_that_is_not_base64", "malformed base64",
                    [](MinisignTest&, KeyPair const&, KeyPair const&, std::string&, std::string&) {
                        return std::string("not base64!");
                    }},
        RefusalCase{"signature_with_byte_80_for_a_slash", "malformed base64", signature_with_stray_byte<0x80>},
        RefusalCase{"signature_with_byte_93_for_a_slash", "malformed base64", signature_with_stray_byte<0x93>},
        RefusalCase{"signature_with_byte_9A_for_a_slash", "malformed base64", signature_with_stray_byte<0x9A>},
        RefusalCase{"signature_with_byte_FF_for_a_slash", "malformed base64", signature_with_stray_byte<0xFF>},
        RefusalCase{"key_with_byte_FF_for_a_slash", "malformed base64", key_with_stray_byte<0xFF>},
        RefusalCase{"signature_file_without_global_signature", "malformed global signature",
                    [](MinisignTest& t, KeyPair const& release, KeyPair const&, std::string&, std::string&) {
                        auto signature = release.sign_text(package_of(t), "version:1.0.4");
                        // Index 3, the global signature, is emptied while the rest of the file
                        // stays valid.
                        return with_line(signature, 3, "");
                    }},
        RefusalCase{"key_that_is_not_a_key", "not an Ed25519 minisign key",
                    [](MinisignTest& t, KeyPair const& release, KeyPair const&, std::string&, std::string& key) {
                        key = base64("untrusted comment: x\nAAAA\n");
                        return release.sign(package_of(t), "version:1.0.4");
                    }}),
    [](auto const& info) { return std::string(info.param.name); });

} // namespace
} // namespace vrel::update::test
