/*
 * Tests the parsing of three-part version text, the rule that an update is offered only for a
 * greater version, and the strict reading of the update manifest. Table-driven gtest suites give
 * the expected result for each accepted or refused input. The manifest tests pass in JSON text and
 * check either every member that was read or a refusal. A last test shows that bytes after or
 * inside the text at a NUL byte still count.
 */
#include "core/update/semantic_version.h"
#include "core/update/update_manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace vrel {
namespace {

struct VersionCase {
    char const* text;
    bool valid;
    // Only compared when valid is true. Invalid cases leave it at its default.
    SemanticVersion version;
};

class SemanticVersionReading : public ::testing::TestWithParam<VersionCase> {};

TEST_P(SemanticVersionReading, ReadsThreeNumbersAndNothingElse) {
    auto const& c = GetParam();
    auto read = read_semantic_version(c.text);
    ASSERT_EQ(read.has_value(), c.valid) << c.text;
    if (c.valid) {
        EXPECT_EQ(*read, c.version) << c.text;
    }
}

// 4294967295 is the largest 32-bit unsigned value and is accepted, while one more is refused.
// Leading zeros, signs, spaces, a v prefix, pre-release or build suffixes, and any count of parts
// other than three are all refused.
INSTANTIATE_TEST_SUITE_P(Cases, SemanticVersionReading,
                         ::testing::Values(VersionCase{"1.0.4", true, {1, 0, 4}}, VersionCase{"0.0.0", true, {0, 0, 0}},
                                           VersionCase{"10.20.300", true, {10, 20, 300}},
                                           VersionCase{"4294967295.0.0", true, {4294967295u, 0, 0}},
                                           VersionCase{"4294967296.0.0", false, {}}, VersionCase{"1.0", false, {}},
                                           VersionCase{"1", false, {}}, VersionCase{"", false, {}},
                                           VersionCase{"1.0.4.1", false, {}}, VersionCase{"01.0.4", false, {}},
                                           VersionCase{"1.0.04", false, {}}, VersionCase{"1.0.4-beta", false, {}},
                                           VersionCase{"1.0.4+build", false, {}}, VersionCase{"v1.0.4", false, {}},
                                           VersionCase{" 1.0.4", false, {}}, VersionCase{"1.0.4 ", false, {}},
                                           VersionCase{"1..4", false, {}}, VersionCase{"-1.0.4", false, {}},
                                           VersionCase{"1.+0.4", false, {}}));

struct OrderCase {
    char const* manifest_version;
    bool offered;
};

class UpdateOffer : public ::testing::TestWithParam<OrderCase> {};

// The running version is fixed at 1.0.3. The 1.0.10 case shows that parts compare as numbers, not
// as text, since 10 is greater than 3.
TEST_P(UpdateOffer, IsOfferedOnlyForAVersionGreaterThanTheRunningOne) {
    auto const& c = GetParam();
    // Only the version changes from case to case. The url and signature are fixed valid values, so
    // the manifest itself always reads.
    auto json = std::string(R"({"version":")") + c.manifest_version +
                R"(","url":"https://www.vrel.com.br/p.zip","signature":"c2ln"})";
    auto manifest = read_update_manifest(json);
    ASSERT_TRUE(manifest.has_value()) << manifest.error().text;
    EXPECT_EQ(offers_update(*manifest, SemanticVersion{1, 0, 3}), c.offered) << c.manifest_version;
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateOffer,
                         ::testing::Values(OrderCase{"1.0.4", true}, OrderCase{"1.1.0", true}, OrderCase{"2.0.0", true},
                                           OrderCase{"1.0.10", true}, OrderCase{"1.0.3", false},
                                           OrderCase{"1.0.2", false}, OrderCase{"0.9.9", false},
                                           OrderCase{"1.0.0", false}));

// The notes contain non-ASCII UTF-8 and must come back byte for byte. version_text keeps the
// original text beside the parsed numbers.
TEST(UpdateManifestReading, ReadsEveryMember) {
    auto manifest = read_update_manifest(
        R"({"version":"1.0.4","url":"https://www.vrel.com.br/downloads/windows/vrel-quivra-1.0.4.zip","signature":"dW50cnVzdGVk","notes":"Correções"})");
    ASSERT_TRUE(manifest.has_value()) << manifest.error().text;
    EXPECT_EQ(manifest->version_text, "1.0.4");
    EXPECT_EQ(manifest->version, (SemanticVersion{1, 0, 4}));
    EXPECT_EQ(manifest->url, "https://www.vrel.com.br/downloads/windows/vrel-quivra-1.0.4.zip");
    EXPECT_EQ(manifest->signature_base64, "dW50cnVzdGVk");
    EXPECT_EQ(manifest->notes, "Correções");
}

// A missing notes member reads as an empty optional, not as an empty string.
TEST(UpdateManifestReading, NotesMayBeLeftOut) {
    auto manifest = read_update_manifest(R"({"version":"1.0.4","url":"https://h/p","signature":"c2ln"})");
    ASSERT_TRUE(manifest.has_value()) << manifest.error().text;
    EXPECT_FALSE(manifest->notes.has_value());
}

class UpdateManifestRefusal : public ::testing::TestWithParam<char const*> {};

TEST_P(UpdateManifestRefusal, RefusesAnythingButAStrictManifest) {
    EXPECT_FALSE(read_update_manifest(GetParam()).has_value()) << GetParam();
}

// The refused inputs are non-objects, trailing text, a trailing comma, a missing or empty required
// member, a wrong member type, null notes, an unknown member, a duplicated key, a pre-release
// version, and URLs that are not lowercase https with a host and no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateManifestRefusal,
    ::testing::Values(
        "", "not json", "[]", "null", R"("1.0.4")",
        R"({"version":"1.0.4","url":"https://h/p","signature":"c2ln"} trailing)",
        R"({"version":"1.0.4","url":"https://h/p","signature":"c2ln",})",
        R"({"url":"https://h/p","signature":"c2ln"})", R"({"version":"1.0.4","signature":"c2ln"})",
        R"({"version":"1.0.4","url":"https://h/p"})", R"({"version":"1.0.4","url":"https://h/p","signature":""})",
        R"({"version":1.04,"url":"https://h/p","signature":"c2ln"})",
        R"({"version":"1.0.4","url":["https://h/p"],"signature":"c2ln"})",
        R"({"version":"1.0.4","url":"https://h/p","signature":{"a":"b"}})",
        R"({"version":"1.0.4","url":"https://h/p","signature":"c2ln","notes":null})",
        R"({"version":"1.0.4","url":"https://h/p","signature":"c2ln","pub_date":"2026-01-01"})",
        R"({"version":"1.0.4","version":"9.0.0","url":"https://h/p","signature":"c2ln"})",
        R"({"version":"1.0.4-rc1","url":"https://h/p","signature":"c2ln"})",
        R"({"version":"1.0.4","url":"http://h/p","signature":"c2ln"})",
        R"({"version":"1.0.4","url":"HTTPS://h/p","signature":"c2ln"})",
        R"({"version":"1.0.4","url":"https:///p","signature":"c2ln"})",
        R"({"version":"1.0.4","url":"https://h/a b","signature":"c2ln"})",
        R"({"version":"1.0.4","url":"file:///etc/passwd","signature":"c2ln"})"));

// The reader sees every byte it is given: a NUL byte does not end the manifest early.
TEST(UpdateManifestReading, RefusesTextHiddenBehindANulByte) {
    std::string const manifest = R"({"version":"1.0.4","url":"https://h/p","signature":"c2ln"})";
    // The first three texts add a NUL and maybe more text after a valid manifest. The fourth puts
    // a NUL inside the signature string.
    for (auto const& text : {manifest + std::string(1, '\0'), manifest + std::string(1, '\0') + "junk",
                             manifest + std::string(1, '\0') + R"({"version":"9.9.9"})",
                             std::string(R"({"version":"1.0.4","url":"https://h/p","signature":"c2)") +
                                 std::string(1, '\0') + R"(ln"})"})
        EXPECT_FALSE(read_update_manifest(text).has_value()) << text.size() << " bytes";
}

} // namespace
} // namespace vrel
