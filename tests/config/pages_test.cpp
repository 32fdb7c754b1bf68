/*
 * Tests the embedded page table against the built pages folder, and the page server's lookup
 * rules. serve builds the configuration once and calls serve_page with its table and policy, as
 * the program does. source_of reads the same page from disk, so each served body can be compared
 * with its source. The tests check that the table holds every file and decompresses to it, that
 * script hashes follow the packer's order, that unknown paths fall back to the tab bar page, that
 * only HTML pages carry a policy with the hashes, and that every request decompresses afresh.
 */
#include "files.h"
#include "sha256_source.h"

#include "core/app/context.h"
#include "core/config/security_policy.h"
#include "core/tab/tab_actions.h"
#include "core/tab/tab_view.h"
#include "platform/pages/page_server.h"
#include "platform/update/update_key.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using vrel::test::read_file;
using vrel::test::sha256_source;

// The page server as the program runs it: from the configuration's table and policy.
vrel::Result<vrel::PageResponse> serve(std::string_view url_path) {
    // Static, so the context is built once and shared by every test that serves a page.
    static vrel::Configuration const configuration = vrel::build_context({vrel::page_table(), vrel::update_public_key()});
    return vrel::serve_page(configuration.pages, configuration.security_policy, url_path);
}

// Drops the leading "/" of the page path, so the path is joined below the folder instead of
// replacing it.
std::string source_of(std::string_view page_path) {
    return read_file(fs::path(VREL_DIST_DESKTOP_DIR) / page_path.substr(1));
}

TEST(PageTable, holds_every_file_of_the_pages_folder_and_decompresses_each_to_its_source) {
    std::vector<std::string> files;
    // Lists regular files as "/"-rooted paths with forward slashes, then sorts them; this is the
    // order the table's entries must have.
    for (auto const& entry : fs::recursive_directory_iterator(VREL_DIST_DESKTOP_DIR))
        if (entry.is_regular_file())
            files.push_back("/" + fs::relative(entry.path(), VREL_DIST_DESKTOP_DIR).generic_string());
    std::ranges::sort(files);

    auto const table = vrel::page_table();
    std::vector<std::string> paths;
    for (auto const& entry : table.entries)
        paths.emplace_back(entry.path);
    EXPECT_EQ(paths, files);

    for (auto const& entry : table.entries) {
        auto body = vrel::decompress_page(entry);
        ASSERT_TRUE(body) << entry.path;
        EXPECT_EQ(*body, source_of(entry.path)) << entry.path;
        // Each compressed entry must stay under its body's size plus 16 bytes, which bounds the
        // overhead on small files.
        EXPECT_LT(entry.compressed.size(), body->size() + 16) << entry.path;
    }
}

TEST(PageTable, holds_the_seven_files_of_the_desktops_pages) {
    for (std::string_view path : {"/index.html", "/recovery.html", "/assets/index-ClDSz904.js",
                                  "/assets/recovery-Bt-fvx-I.js", "/assets/style-CI2PtgOx.js",
                                  "/assets/style-DqeRFhO3.css", "/assets/shortcuts.js"})
        EXPECT_NE(vrel::find_page(vrel::page_table(), path), nullptr) << path;
}

// One shortcut table: the tab bar page loads it before its module, and the tab's script carries
// the same file's text.
TEST(PageTable, the_tab_bar_and_the_tabs_script_share_one_shortcut_table) {
    std::string const table = source_of("/assets/shortcuts.js");
    std::string const bar = source_of("/index.html");
    auto const loaded = bar.find(R"(<script src="/assets/shortcuts.js"></script>)");
    ASSERT_NE(loaded, std::string::npos);
    // The shortcut table must load before the page's module script, so the module finds it already
    // defined.
    EXPECT_LT(loaded, bar.find("/assets/index-ClDSz904.js"));
    EXPECT_NE(vrel::tab_init_script().find(table), std::string::npos);
    // The placeholder followed by ";" must be gone, showing the table text was put into the tab
    // script in its place.
    EXPECT_EQ(vrel::tab_init_script().find("VREL_TAB_SHORTCUTS;"), std::string::npos);
    EXPECT_TRUE(std::ranges::all_of(table, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << "the tab's script takes the table as bytes: ASCII only";
}

// The page script keeps its own copy of the keys of the desktop's table of tab actions: it asks
// for the actions that the table gives a key, and for no other (the desktop refuses a shortcut
// without one).
TEST(PageTable, the_shortcut_table_asks_for_exactly_the_actions_that_the_desktop_gives_a_key) {
    std::string const table = source_of("/assets/shortcuts.js");
    // Captures the quoted name after each "action: '" or "shifted: '" in the shortcut file. Every
    // such name must be an action the desktop gives a key, and every keyed action must be asked
    // for.
    std::regex const rule_action(R"((?:action|shifted): '([^']*)')");
    std::set<std::string> asked;
    for (auto match = std::sregex_iterator(table.begin(), table.end(), rule_action); match != std::sregex_iterator();
         ++match)
        asked.insert((*match)[1].str());
    std::set<std::string> keyed;
    for (auto const& action : vrel::tab_actions())
        if (!action.key.empty())
            keyed.insert(std::string(action.name));
    EXPECT_EQ(asked, keyed);
    // Guards against both sets being empty, which would make the equality hold trivially.
    EXPECT_FALSE(keyed.empty());
}

// Expected order: the three named scripts first, in the order listed, then every other .js entry
// in table order, which is path order.
TEST(PageTable, script_hashes_recompute_from_the_scripts_in_their_order) {
    std::vector<std::string> expected;
    for (std::string_view path :
         {"/assets/recovery-Bt-fvx-I.js", "/assets/index-ClDSz904.js", "/assets/style-CI2PtgOx.js"})
        expected.push_back(sha256_source(source_of(path)));
    for (auto const& entry : vrel::page_table().entries) {
        std::string const path(entry.path);
        bool const named = path == "/assets/recovery-Bt-fvx-I.js" || path == "/assets/index-ClDSz904.js" ||
                           path == "/assets/style-CI2PtgOx.js";
        if (path.ends_with(".js") && !named)
            expected.push_back(sha256_source(source_of(path)));
    }
    std::vector<std::string> hashes(vrel::page_table().script_hashes.begin(), vrel::page_table().script_hashes.end());
    EXPECT_EQ(hashes, expected);
    for (auto const& hash : hashes)
        EXPECT_EQ(hash.size(), 53u);
}

TEST(PageTable, pages_without_inline_scripts_have_empty_inline_hash_lists) {
    EXPECT_TRUE(vrel::find_page(vrel::page_table(), "/index.html")->inline_hashes.empty());
    EXPECT_TRUE(vrel::find_page(vrel::page_table(), "/recovery.html")->inline_hashes.empty());
}

struct ServeCase {
    std::string_view request;
    std::string_view served;
};

// The request is percent-decoded, and a trailing "/" or a missing ".html" is tolerated. A folder,
// a ".." step, an unknown path or a bad escape such as "%zz" or a lone "%" falls back to
// /index.html. "%2F" decodes to a slash, so "/assets%2Fstyle…" still finds the style sheet.
constexpr ServeCase SERVE_CASES[] = {
    {"/", "/index.html"},
    {"", "/index.html"},
    {"/index.html", "/index.html"},
    {"/index", "/index.html"},
    {"/index.html/", "/index.html"},
    {"/no/such/page", "/index.html"},
    {"/recovery", "/recovery.html"},
    {"/recovery/", "/recovery.html"},
    {"/recovery.html", "/recovery.html"},
    {"/%72ecovery.html", "/recovery.html"},
    {"/recovery%2Ehtml", "/recovery.html"},
    {"/assets/index-ClDSz904.js", "/assets/index-ClDSz904.js"},
    {"/assets%2Fstyle-DqeRFhO3.css", "/assets/style-DqeRFhO3.css"},
    {"/assets/", "/index.html"},
    {"/../recovery.html", "/index.html"},
    {"/recovery.html%", "/index.html"},
    {"/%zz", "/index.html"},
};

TEST(PageServer, answers_each_path_with_the_page_of_the_lookup_rules) {
    for (auto const& row : SERVE_CASES) {
        auto response = serve(row.request);
        ASSERT_TRUE(response) << row.request;
        EXPECT_EQ(response->body, source_of(row.served)) << "request: " << row.request;
    }
}

TEST(PageServer, content_type_follows_the_file_name) {
    EXPECT_EQ(serve("/")->content_type, "text/html");
    EXPECT_EQ(serve("/assets/index-ClDSz904.js")->content_type, "text/javascript");
    EXPECT_EQ(serve("/assets/style-DqeRFhO3.css")->content_type, "text/css");
    EXPECT_EQ(vrel::content_type_for("/a.svg"), "image/svg+xml");
    EXPECT_EQ(vrel::content_type_for("/a.png"), "image/png");
    EXPECT_EQ(vrel::content_type_for("/a.unknown"), "application/octet-stream");
}

TEST(PageServer, html_pages_carry_the_policy_with_the_script_hashes) {
    auto const hashes = vrel::page_table().script_hashes;
    std::string expected_script_src = "script-src 'self'";
    for (auto hash : hashes)
        expected_script_src += " " + std::string(hash);
    // Four hashes: the three named scripts and the shortcut table, which is the only other .js
    // file in the table.
    ASSERT_EQ(hashes.size(), 4u);

    for (std::string_view path : {"/", "/index.html", "/recovery"}) {
        auto response = serve(path);
        ASSERT_TRUE(response->content_security_policy) << path;
        EXPECT_EQ(*response->content_security_policy, vrel::with_script_sources(vrel::security_policy(), hashes));
        // The trailing "; " checks that the hashes close the script-src directive.
        EXPECT_NE(response->content_security_policy->find(expected_script_src + "; "), std::string::npos);
    }
}

// What runs is what the configuration holds: another table or policy in it is what is served.
TEST(PageServer, answers_from_the_table_and_the_policy_it_is_given) {
    vrel::Configuration configuration = vrel::build_context({vrel::page_table(), vrel::update_public_key()});
    configuration.security_policy = "default-src 'none'; script-src 'self'; style-src 'self'";
    std::string_view const hashes[] = {"'sha256-given'"};
    // A table of only the recovery page and one made-up hash: the served policy is the given
    // policy with that hash appended. This shows serve_page uses its arguments, not the built-in
    // table and policy.
    std::vector<vrel::PageEntry> const entries = {*vrel::find_page(configuration.pages, "/recovery.html")};
    configuration.pages = vrel::PageTable{entries, hashes};

    auto page = vrel::serve_page(configuration.pages, configuration.security_policy, "/recovery");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, source_of("/recovery.html"));
    EXPECT_EQ(page->content_security_policy, "default-src 'none'; script-src 'self' 'sha256-given'; style-src 'self'");
    // The tab bar page is not in this table: even the last fallback finds nothing.
    EXPECT_FALSE(vrel::serve_page(configuration.pages, configuration.security_policy, "/"));
}

TEST(PageServer, scripts_and_style_sheets_carry_no_policy) {
    for (std::string_view path : {"/assets/index-ClDSz904.js", "/assets/recovery-Bt-fvx-I.js",
                                  "/assets/style-CI2PtgOx.js", "/assets/style-DqeRFhO3.css", "/assets/shortcuts.js"})
        EXPECT_FALSE(serve(path)->content_security_policy) << path;
}

TEST(PageServer, decompresses_on_each_request) {
    // Each answer is a fresh copy: changing one changes nothing that a later request receives.
    auto first = serve("/index.html");
    ASSERT_TRUE(first);
    // Overwrites the first body in place; the second request must still match the file on disk.
    first->body.assign(first->body.size(), 'x');
    EXPECT_EQ(serve("/index.html")->body, source_of("/index.html"));
}

TEST(PageServer, a_damaged_entry_fails_to_decompress) {
    vrel::PageEntry const* entry = vrel::find_page(vrel::page_table(), "/index.html");
    std::vector<std::uint8_t> damaged(entry->compressed.begin(), entry->compressed.end());
    // Cutting the compressed stream in half must make decompression fail, not return a shortened
    // body.
    damaged.resize(damaged.size() / 2);
    vrel::PageEntry broken = *entry;
    broken.compressed = damaged;
    EXPECT_FALSE(vrel::decompress_page(broken));
}

} // namespace
