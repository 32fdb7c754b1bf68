#include "core/config/identity.h"
#include "core/config/security_policy.h"
#include "core/config/updater_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

TEST(Identity, names_the_application) {
    EXPECT_EQ(vrel::PRODUCT_NAME, "Vrel Quivra");
    EXPECT_EQ(vrel::VERSION, "1.0.3");
    EXPECT_EQ(vrel::SEMANTIC_VERSION, (vrel::SemanticVersion{1, 0, 3}));
    EXPECT_EQ(vrel::IDENTIFIER, "br.com.vrel.quivra.windows");
    EXPECT_EQ(vrel::DESCRIPTION, "Vrel Quivra para Windows");
    EXPECT_EQ(vrel::PACKAGE_NAME, "vrel-quivra");
    EXPECT_EQ(vrel::AUTHORS, "");
}

TEST(Identity, web_system_origin_is_https_and_a_host_only) {
    std::string_view const origin = vrel::QUIVRA_ORIGIN;
    ASSERT_TRUE(origin.starts_with("https://"));
    std::string_view const host = origin.substr(8);
    EXPECT_FALSE(host.empty());
    EXPECT_EQ(host.find_first_of("/:?#@"), std::string_view::npos);
}

TEST(Identity, update_endpoint_is_the_fixed_manifest_path_on_the_update_host) {
    EXPECT_EQ(vrel::UPDATE_ENDPOINT,
              "https://" + std::string(vrel::UPDATE_HOST) + "/downloads/windows/stable.json");
    EXPECT_EQ(vrel::UPDATE_ENDPOINT.find('{'), std::string_view::npos);
}

std::string read_key_file() {
    std::ifstream in(std::string(VREL_DIST_DESKTOP_DIR) + "/../keys/update.pub.base64");
    std::stringstream text;
    text << in.rdbuf();
    std::string key = text.str();
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r'))
        key.pop_back();
    return key;
}

TEST(Identity, update_key_is_the_base64_of_the_minisign_key_file) {
    EXPECT_EQ(vrel::UPDATE_PUBKEY.size(), 152u);
    EXPECT_EQ(vrel::UPDATE_PUBKEY, read_key_file());
}

TEST(SecurityPolicy, is_the_eight_directives_joined_in_order) {
    // Composed here from the directive list, then compared whole.
    constexpr std::string_view DIRECTIVES[] = {
        "default-src 'self'", "script-src 'self'",  "style-src 'self'",  "connect-src ipc: vrel://localhost",
        "img-src 'self' data:", "frame-src 'none'", "object-src 'none'", "base-uri 'none'",
    };
    std::string expected;
    for (std::string_view directive : DIRECTIVES) {
        if (!expected.empty())
            expected += "; ";
        expected += directive;
    }
    EXPECT_EQ(vrel::security_policy(), expected);
    EXPECT_FALSE(vrel::security_policy().ends_with(";"));
    EXPECT_FALSE(vrel::security_policy().ends_with(" "));
}

TEST(SecurityPolicy, hash_sources_join_the_script_directive_only) {
    std::string_view const sources[] = {"'sha256-a'", "'sha256-b'"};
    EXPECT_EQ(vrel::security_policy_with_script_sources(sources),
              "default-src 'self'; script-src 'self' 'sha256-a' 'sha256-b'; style-src 'self'; "
              "connect-src ipc: vrel://localhost; img-src 'self' data:; frame-src 'none'; object-src 'none'; "
              "base-uri 'none'");
}

TEST(UpdaterSettings, hold_the_five_keys_in_order) {
    std::string const expected = R"({"updater":{"allowDowngrades":false,"endpoints":[")" +
                                 std::string(vrel::UPDATE_ENDPOINT) + R"("],"pubkey":")" +
                                 std::string(vrel::UPDATE_PUBKEY) +
                                 R"(","requireSignedVersion":true,"windows":{"installMode":"passive"}}})";
    EXPECT_EQ(vrel::plugin_settings().dump(), expected);
    EXPECT_EQ(vrel::plugin_settings().size(), 1u);
    EXPECT_EQ(vrel::updater_settings(), vrel::plugin_settings()["updater"]);
}

} // namespace
