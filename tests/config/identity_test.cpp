/*
 * Pins the naming constants, the version against the values CMake passes in, the diagnostic line
 * prefix, the origins, the embedded update key against its key file, the content security policy
 * text and the way hash sources are spliced into it, and the updater settings JSON. Each check
 * compares a constant or a built string with a literal or with a file read at test time, so a
 * changed constant or key file shows up here.
 */
#include "plugin_settings.h"

#include "core/app/version_and_diagnostics.h"
#include "core/config/identity.h"
#include "core/config/security_policy.h"
#include "core/ground/diagnostic_line.h"
#include "core/util/fatal.h"
#include "core/util/origin.h"
#include "platform/update/update_key.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The project's version as CMake splits it.
constexpr vrel::SemanticVersion PROJECT_SEMANTIC_VERSION{VREL_PROJECT_VERSION_MAJOR, VREL_PROJECT_VERSION_MINOR,
                                                         VREL_PROJECT_VERSION_PATCH};

TEST(Identity, names_the_application) {
    EXPECT_EQ(vrel::PRODUCT_NAME, "Vrel Quivra");
    EXPECT_EQ(vrel::IDENTIFIER, "br.com.vrel.quivra.windows");
    EXPECT_EQ(vrel::DESCRIPTION, "Vrel Quivra para Windows");
    EXPECT_EQ(vrel::PACKAGE_NAME, "vrel-quivra");
    EXPECT_EQ(vrel::AUTHORS, "");
}

TEST(Identity, version_is_the_one_the_project_declares) {
    EXPECT_EQ(vrel::VERSION, VREL_PROJECT_VERSION);
    EXPECT_EQ(vrel::DESKTOP_VERSION, VREL_PROJECT_VERSION);
    EXPECT_EQ(vrel::SEMANTIC_VERSION, PROJECT_SEMANTIC_VERSION);
}

// FATAL_LINE must start with the same prefix as every diagnostic line. write_diagnostic_line
// writes the line with a newline to standard error, where CaptureStderr collects it.
TEST(Identity, diagnostic_lines_and_the_fatal_line_carry_the_product_name) {
    EXPECT_EQ(vrel::diagnostic_line_prefix(), "[Vrel Quivra] ");
    EXPECT_TRUE(std::string_view(vrel::FATAL_LINE).starts_with(vrel::diagnostic_line_prefix()));
    testing::internal::CaptureStderr();
    vrel::write_diagnostic_line("Estado da janela indisponível");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Vrel Quivra] Estado da janela indisponível\n");
}

TEST(Identity, names_the_web_system_the_local_pages_and_the_update_manifest) {
    EXPECT_EQ(vrel::QUIVRA_ORIGIN, "https://quivra.vrel.com.br");
    EXPECT_EQ(vrel::LOCAL_ORIGIN, "vrel://localhost");
    EXPECT_EQ(vrel::UPDATE_HOST, "www.vrel.com.br");
    EXPECT_EQ(vrel::UPDATE_ENDPOINT, "https://www.vrel.com.br/downloads/windows/stable.json");
}

// Reads the key file next to the desktop's distribution folder and strips trailing "\n" and "\r",
// so a final newline or CRLF ending still equals the embedded key.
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
    EXPECT_EQ(vrel::update_public_key(), read_key_file());
}

TEST(SecurityPolicy, is_the_eight_directives_joined_in_order) {
    EXPECT_EQ(vrel::security_policy(),
              "default-src 'self'; script-src 'self'; style-src 'self'; connect-src ipc: vrel://localhost; "
              "img-src 'self' data:; frame-src 'none'; object-src 'none'; base-uri 'none'");
}

// Hash sources are appended, space-separated and in the given order, to the end of the script-src
// directive. The other seven directives come back unchanged.
TEST(SecurityPolicy, hash_sources_join_the_script_directive_only) {
    std::string_view const sources[] = {"'sha256-a'", "'sha256-b'"};
    EXPECT_EQ(vrel::with_script_sources(vrel::security_policy(), sources),
              "default-src 'self'; script-src 'self' 'sha256-a' 'sha256-b'; style-src 'self'; "
              "connect-src ipc: vrel://localhost; img-src 'self' data:; frame-src 'none'; object-src 'none'; "
              "base-uri 'none'");
}

// Only a directive named exactly script-src is extended: script-src-elem is left as is, and an
// empty policy stays empty instead of gaining a directive.
TEST(SecurityPolicy, hash_sources_join_the_script_directive_of_any_policy_text) {
    std::string_view const sources[] = {"'sha256-a'"};
    EXPECT_EQ(vrel::with_script_sources("script-src 'self'", sources), "script-src 'self' 'sha256-a'");
    EXPECT_EQ(vrel::with_script_sources("default-src 'self'; script-src-elem 'self'", sources),
              "default-src 'self'; script-src-elem 'self'");
    EXPECT_EQ(vrel::with_script_sources("", sources), "");
}

// The JSON is compared as text, so the key order matters: allowDowngrades, endpoints, pubkey,
// requireSignedVersion, windows. plugin_settings wraps the same object under "updater".
TEST(UpdaterSettings, hold_the_five_keys_in_order) {
    std::string const updater = R"({"allowDowngrades":false,"endpoints":["https://www.vrel.com.br/downloads/windows/stable.json"],)"
                                R"("pubkey":")" + read_key_file() +
                                R"(","requireSignedVersion":true,"windows":{"installMode":"passive"}})";
    EXPECT_EQ(vrel::test::updater_settings().dump(), updater);
    EXPECT_EQ(vrel::test::plugin_settings().dump(), R"({"updater":)" + updater + "}");
}

// Another endpoint and key give the same shape with just those two values changed. This shows the
// plugin settings are built from the settings passed in, not from constants.
TEST(UpdaterSettings, the_plugin_settings_are_made_from_the_settings_that_run) {
    vrel::UpdaterSettings const settings{"https://example.invalid/stable.json", "a-key"};
    EXPECT_EQ(vrel::test::plugin_settings(settings).dump(),
              R"({"updater":{"allowDowngrades":false,"endpoints":["https://example.invalid/stable.json"],)"
              R"("pubkey":"a-key","requireSignedVersion":true,"windows":{"installMode":"passive"}}})");
}

} // namespace
