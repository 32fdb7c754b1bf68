/*
 * Checks the configuration that build_context assembles from the page table and the update key:
 * its identifier, content security policy, updater endpoint and key, version, page counts, and the
 * six icons it embeds, compared byte for byte with the icon files on disk.
 */
#include "plugin_settings.h"

#include "core/app/context.h"
#include "platform/pages/page_server.h"
#include "platform/update/update_key.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Reads the whole file as bytes. A missing file gives an empty string, so the icon comparison then
// fails instead of throwing.
std::string read_file(std::filesystem::path const& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Context, holds_the_values_the_program_runs_with) {
    vrel::Configuration const configuration = vrel::build_context({vrel::page_table(), vrel::update_public_key()});
    EXPECT_EQ(configuration.identity.identifier, "br.com.vrel.quivra.windows");
    EXPECT_EQ(configuration.security_policy,
              "default-src 'self'; script-src 'self'; style-src 'self'; connect-src ipc: vrel://localhost; "
              "img-src 'self' data:; frame-src 'none'; object-src 'none'; base-uri 'none'");
    // The updater runs with these, and the plugin settings say the same.
    EXPECT_EQ(configuration.updater.endpoint, "https://www.vrel.com.br/downloads/windows/stable.json");
    EXPECT_EQ(configuration.updater.pubkey, vrel::update_public_key());
    // The endpoint list, as the updater plugin reads it, is a one-element JSON array. The settings
    // built from the running configuration must also equal the default plugin settings.
    EXPECT_EQ(vrel::test::plugin_settings(configuration.updater)["updater"]["endpoints"].dump(),
              R"(["https://www.vrel.com.br/downloads/windows/stable.json"])");
    EXPECT_EQ(vrel::test::plugin_settings(configuration.updater), vrel::test::plugin_settings());
    EXPECT_EQ(configuration.identity.semantic_version,
              (vrel::SemanticVersion{VREL_PROJECT_VERSION_MAJOR, VREL_PROJECT_VERSION_MINOR, VREL_PROJECT_VERSION_PATCH}));
    // Seven pages and four script hashes, the same counts the page table tests check.
    EXPECT_EQ(configuration.pages.entries.size(), 7u);
    EXPECT_EQ(configuration.pages.script_hashes.size(), 4u);
}

TEST(DefaultIcon, is_the_six_png_files_smallest_first) {
    auto const icons = vrel::build_context({vrel::page_table(), vrel::update_public_key()}).default_icon;
    ASSERT_EQ(icons.size(), 6u);
    int const sizes[] = {16, 24, 32, 48, 64, 256};
    for (std::size_t i = 0; i < icons.size(); ++i) {
        std::string const file =
            read_file(std::filesystem::path(VREL_ICONS_DIR) / ("icon-" + std::to_string(sizes[i]) + ".png"));
        EXPECT_EQ(std::string(icons[i].begin(), icons[i].end()), file) << sizes[i];
        // PNG signature, then the IHDR width and height (big-endian).
        ASSERT_GT(icons[i].size(), 24u);
        // Byte 1 of a PNG is 'P' from its signature. Bytes 16 to 23 hold the IHDR width and height
        // as big-endian 32-bit numbers, so bytes 19 and 23 are their low bytes: 48 gives 48, and
        // 256 gives 0.
        EXPECT_EQ(icons[i][1], 'P');
        EXPECT_EQ(icons[i][19], sizes[i] & 0xff);
        EXPECT_EQ(icons[i][23], sizes[i] & 0xff);
    }
}

} // namespace
