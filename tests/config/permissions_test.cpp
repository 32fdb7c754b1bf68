/*
 * Checks command admission from the callers' side. admit_command, given the program's URL reader,
 * decides whether a web-view label at a page URL may call a command, and the GRANTS table spells
 * out the expected answer for nine sample callers, one letter each. Further tests tie that table
 * to the command rows, the three capabilities and the listing built in permission_listing.cpp, so
 * all of them must agree. Label patterns, the exact-origin rule for remote grants, the run pools
 * of admitted rows, and the refusal and not-found texts are checked as well.
 */
#include "permission_listing.h"

#include "core/app/command_table.h"
#include "core/app/permissions.h"
#include "core/config/identity.h"
#include "platform/url/guri_url_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The program's own reader of page URLs, which the table reads them with.
vrel::platform::GUriUrlReader const URLS{};

TEST(PermissionManifest, holds_an_allow_and_a_deny_permission_for_each_program_command) {
    auto const commands = vrel::test::sorted_program_command_names();
    auto const manifest = vrel::test::permission_manifest();
    ASSERT_FALSE(commands.empty());
    // Entries come in pairs: index 2i is the allow permission of the i-th sorted command, and 2i+1
    // is its deny permission.
    ASSERT_EQ(manifest.size(), 2 * commands.size());
    EXPECT_TRUE(std::ranges::is_sorted(commands));
    for (std::size_t i = 0; i < commands.size(); ++i) {
        std::string dashed(commands[i]);
        std::ranges::replace(dashed, '_', '-');
        EXPECT_EQ(manifest[2 * i].identifier, "allow-" + dashed);
        EXPECT_EQ(manifest[2 * i].allow, std::vector<std::string_view>{commands[i]});
        EXPECT_TRUE(manifest[2 * i].deny.empty());
        EXPECT_EQ(manifest[2 * i + 1].identifier, "deny-" + dashed);
        EXPECT_TRUE(manifest[2 * i + 1].allow.empty());
        EXPECT_EQ(manifest[2 * i + 1].deny, std::vector<std::string_view>{commands[i]});
    }
}

TEST(Capabilities, are_web_tabs_tab_bar_and_local_tabs) {
    auto const capabilities = vrel::capabilities();
    ASSERT_EQ(capabilities.size(), 3u);
    EXPECT_EQ(capabilities[0].identifier, "web-tabs");
    EXPECT_EQ(capabilities[0].webview_patterns, std::vector<std::string_view>{"tab-*"});
    EXPECT_EQ(capabilities[0].origin, vrel::CapabilityOrigin::QuivraRemote);
    EXPECT_EQ(capabilities[1].identifier, "tab-bar");
    EXPECT_EQ(capabilities[1].webview_patterns, std::vector<std::string_view>{"quivra"});
    EXPECT_EQ(capabilities[1].origin, vrel::CapabilityOrigin::Local);
    EXPECT_EQ(capabilities[2].identifier, "local-tabs");
    EXPECT_EQ(capabilities[2].webview_patterns, std::vector<std::string_view>{"tab-*"});
    EXPECT_EQ(capabilities[2].origin, vrel::CapabilityOrigin::Local);
    EXPECT_EQ(vrel::remote_url_pattern(), std::string(vrel::QUIVRA_ORIGIN) + "/*");
    // No capability grants any deny permission.
    for (auto const& capability : capabilities)
        for (auto const& permission : vrel::test::granted_permissions(capability))
            EXPECT_FALSE(permission.starts_with("deny-")) << permission;
}

// The callers of the table below, by web-view label and page URL.
struct Caller {
    std::string_view label;
    std::string url;
};

// Order matters: the i-th letter of each GRANTS row answers for the i-th caller here. Only the
// first three callers are ever admitted. The rest must be refused every command, including the
// local pages when reached over http or https.
std::vector<Caller> callers() {
    std::string const quivra(vrel::QUIVRA_ORIGIN);
    return {
        {"quivra", "vrel://localhost/index.html"},        // B: tab bar, local
        {"tab-0", "vrel://localhost/recovery.html"},      // L: tab, local recovery page
        {"tab-0", quivra + "/app/home?x=1#top"},          // R: tab at the web system's origin
        {"tab-0", "https://example.com/"},                // another site in a tab
        {"quivra", quivra + "/"},                         // tab bar label at the web system's origin
        {"tab-0", "http://vrel.localhost/recovery.html"}, // local forms never served here
        {"tab-0", "https://vrel.localhost/recovery.html"},
        {"quivra", "http://vrel.localhost/index.html"},
        {"quivra", "https://vrel.localhost/index.html"},
    };
}

struct Row {
    std::string_view command;
    std::string_view admitted; // one letter per caller above: 'y' admitted, '.' refused
};

// Columns follow callers(): B tab bar, L local tab, R remote tab, o another site, Q the tab bar
// label at the remote origin, and four h columns for the http and https local forms. For example,
// "y.y......" admits the tab bar and the remote tab only.
constexpr Row GRANTS[] = {
    //                                     B L R o Q h h h h
    {"check_desktop_update", /*         */ "y.y......"},
    {"clear_session", /*                */ "..y......"},
    {"desktop_audio_acknowledge_recovery", "..y......"},
    {"desktop_audio_acquire", /*        */ "..y......"},
    {"desktop_audio_capabilities", /*   */ "..y......"},
    {"desktop_audio_release", /*        */ "..y......"},
    {"desktop_ready", /*                */ "..y......"},
    {"desktop_version", /*              */ "yy......."},
    {"diagnostic_exit", /*              */ ".yy......"},
    {"diagnostic_status", /*            */ ".yy......"},
    {"open_quivra", /*                  */ ".yy......"},
    {"plugin:event|listen", /*          */ "y.y......"},
    {"plugin:event|unlisten", /*        */ "y.y......"},
    {"plugin:window|start_dragging", /* */ "y........"},
    {"read_session", /*                 */ "..y......"},
    {"tab_open_link", /*                */ "..y......"},
    {"tab_shortcut", /*                 */ ".yy......"},
    {"tab_title", /*                    */ "..y......"},
    {"tabs_action", /*                  */ "y........"},
    {"tabs_snapshot", /*                */ "y........"},
    {"workspace_confirm_close", /*      */ "..y......"},
    {"workspace_connect", /*            */ "..y......"},
    {"workspace_disconnect", /*         */ "..y......"},
    {"workspace_error", /*              */ "..y......"},
    {"workspace_exit", /*               */ "..y......"},
    {"workspace_sync", /*               */ "..y......"},
    {"write_session", /*                */ "..y......"},
    // Names no grant admits.
    {"plugin:window|minimize", /*       */ "........."},
    {"plugin:window|close", /*          */ "........."},
    {"plugin:event|emit", /*            */ "........."},
    {"audio_probe_report", /*           */ "........."},
    {"no_such_command", /*              */ "........."},
};

// The names above that some caller is admitted to.
std::vector<std::string_view> admitted_commands() {
    std::vector<std::string_view> names;
    for (auto const& row : GRANTS)
        if (row.admitted.contains('y'))
            names.push_back(row.command);
    return names;
}

TEST(PermissionTable, admits_each_command_to_exactly_its_callers) {
    auto const all = callers();
    for (auto const& row : GRANTS) {
        // A row with the wrong number of letters would misalign the columns, so it fails here
        // first.
        ASSERT_EQ(row.admitted.size(), all.size()) << row.command;
        for (std::size_t i = 0; i < all.size(); ++i) {
            auto const result = vrel::admit_command(URLS, row.command, all[i].label, all[i].url);
            EXPECT_EQ(result.has_value(), row.admitted[i] == 'y')
                << row.command << " from " << all[i].label << " at " << all[i].url;
            if (!result) {
                // Every refusal, whether or not the command exists, carries the same ACL text
                // naming the command.
                EXPECT_EQ(result.error().text, "Command " + std::string(row.command) + " not allowed by ACL");
            }
        }
    }
}

TEST(PermissionTable, resolves_every_admitted_command_to_its_capabilities) {
    auto const grants = vrel::test::resolved_grants();
    std::vector<std::string_view> commands;
    for (auto const& grant : grants)
        commands.push_back(grant.command);
    auto expected = admitted_commands();
    std::ranges::sort(expected);
    EXPECT_EQ(commands, expected);

    // Maps each capability to its GRANTS column letter in the capabilities' order, so "RB" means
    // web-tabs, then tab-bar.
    auto letters = [](vrel::test::ResolvedGrant const& grant) {
        std::string text;
        for (auto const* capability : grant.capabilities)
            text += capability->identifier == "web-tabs" ? 'R' : capability->identifier == "tab-bar" ? 'B' : 'L';
        return text;
    };
    auto find = [&](std::string_view command) {
        return *std::ranges::find(grants, command, &vrel::test::ResolvedGrant::command);
    };
    EXPECT_EQ(letters(find("check_desktop_update")), "RB");
    EXPECT_EQ(letters(find("desktop_version")), "BL");
    EXPECT_EQ(letters(find("diagnostic_exit")), "RL");
    EXPECT_EQ(letters(find("plugin:event|listen")), "RB");
    EXPECT_EQ(letters(find("plugin:window|start_dragging")), "B");
    EXPECT_EQ(letters(find("tabs_snapshot")), "B");
    EXPECT_EQ(letters(find("write_session")), "R");
}

TEST(PermissionTable, grants_follow_the_label_pattern) {
    std::string const quivra = std::string(vrel::QUIVRA_ORIGIN) + "/";
    // "tab-*" accepts any suffix, even an empty one, but not a missing dash or anything before
    // "tab". "quivra" matches only that exact label, case included.
    EXPECT_TRUE(vrel::admit_command(URLS, "desktop_ready", "tab-7", quivra));
    EXPECT_TRUE(vrel::admit_command(URLS, "desktop_version", "tab-", "vrel://localhost/"));
    EXPECT_FALSE(vrel::admit_command(URLS, "desktop_ready", "tab", quivra));
    EXPECT_FALSE(vrel::admit_command(URLS, "desktop_ready", "xtab-0", quivra));
    EXPECT_FALSE(vrel::admit_command(URLS, "tabs_snapshot", "quivra-2", "vrel://localhost/"));
    EXPECT_FALSE(vrel::admit_command(URLS, "tabs_snapshot", "Quivra", "vrel://localhost/"));
}

TEST(PermissionTable, remote_grants_need_the_exact_web_system_origin) {
    // The URLs below are written for this one origin, so the test is skipped when the build uses
    // another.
    if (std::string_view(vrel::QUIVRA_ORIGIN) != "https://quivra.vrel.com.br")
        GTEST_SKIP() << "built for another web system origin";
    // All refused: another port, plain http, the origin as the start of a longer host, the origin
    // inside the path, a backslash before an at sign, and strings that are not web URLs at all.
    for (std::string_view url : {"https://quivra.vrel.com.br:8443/", "http://quivra.vrel.com.br/",
                                 "https://quivra.vrel.com.br.evil.example/", "https://evil.example/https://quivra.vrel.com.br/",
                                 "https://evil.example\\@quivra.vrel.com.br/", "about:blank", "", "null"}) {
        EXPECT_FALSE(vrel::admit_command(URLS, "desktop_ready", "tab-0", url)) << url;
    }
}

// The allow permission of a command: the program's "allow-…", or the framework's own.
std::string allow_permission_of(std::string_view command) {
    if (command == "plugin:event|listen")
        return "core:event:allow-listen";
    if (command == "plugin:event|unlisten")
        return "core:event:allow-unlisten";
    if (command == "plugin:window|start_dragging")
        return "core:window:allow-start-dragging";
    std::string dashed(command);
    std::ranges::replace(dashed, '_', '-');
    return "allow-" + dashed;
}

// The permission table is the command rows seen from the callers' side: each row's admitted
// callers are the capabilities that grant it, nothing is granted without a row, and only the
// framework rows are without a task.
TEST(PermissionTable, is_derived_from_the_command_rows) {
    auto const rows = vrel::command_rows();
    // With the check below that every row is found among the resolved grants, this means each row
    // is admitted by some capability.
    ASSERT_EQ(rows.size(), admitted_commands().size());
    std::vector<std::string_view> program;
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        // A row without a task is a framework command and must run on the Shell pool.
        if (row.task != nullptr)
            program.push_back(row.name);
        else
            EXPECT_EQ(row.pool, vrel::CommandPool::Shell);
        auto const grants = vrel::test::resolved_grants();
        auto const found = std::ranges::find(grants, row.name, &vrel::test::ResolvedGrant::command);
        ASSERT_NE(found, grants.end());
        // OR-ing the grants of the capabilities that admit the row must give back exactly the
        // row's admitted set.
        vrel::Grants admitted = vrel::Grants::None;
        for (auto const* capability : found->capabilities)
            admitted = admitted | capability->grant;
        EXPECT_EQ(admitted, row.admitted);
        auto const permission = allow_permission_of(row.name);
        // Each capability lists the row's allow permission once if it holds the row's grant, and
        // not at all otherwise.
        for (auto const& capability : vrel::capabilities())
            EXPECT_EQ(std::ranges::count(vrel::test::granted_permissions(capability), permission),
                      vrel::holds(row.admitted, capability.grant) ? 1 : 0)
                << capability.identifier;
    }
    std::ranges::sort(program);
    EXPECT_EQ(program, vrel::test::sorted_program_command_names());
    std::vector<std::string_view> framework;
    for (auto const& row : rows)
        if (row.task == nullptr)
            framework.push_back(row.name);
    // Exactly the three framework commands have no task, and they appear in this order in the
    // rows.
    EXPECT_EQ(framework, (std::vector<std::string_view>{vrel::EVENT_LISTEN_COMMAND, vrel::EVENT_UNLISTEN_COMMAND,
                                                        vrel::WINDOW_DRAGGING_COMMAND}));
}

TEST(PermissionTable, names_the_framework_commands_by_the_frameworks_own_permissions) {
    auto const capabilities = vrel::capabilities();
    auto framework = [](vrel::Capability const& capability) {
        std::vector<std::string> found;
        for (auto const& permission : vrel::test::granted_permissions(capability))
            if (permission.starts_with("core:"))
                found.push_back(permission);
        return found;
    };
    EXPECT_EQ(framework(capabilities[0]), (std::vector<std::string>{"core:event:allow-listen", "core:event:allow-unlisten"}));
    EXPECT_EQ(framework(capabilities[1]), (std::vector<std::string>{"core:event:allow-listen", "core:event:allow-unlisten",
                                                                    "core:window:allow-start-dragging"}));
    EXPECT_TRUE(framework(capabilities[2]).empty());
    // The tab bar's list begins with allow-check-desktop-update, the first sorted program command
    // it holds. The local tabs get five program commands and no framework ones.
    EXPECT_EQ(vrel::test::granted_permissions(capabilities[1]).front(), "allow-check-desktop-update");
    EXPECT_EQ(vrel::test::granted_permissions(capabilities[2]),
              (std::vector<std::string>{"allow-desktop-version", "allow-diagnostic-exit", "allow-diagnostic-status",
                                        "allow-open-quivra", "allow-tab-shortcut"}));
}

// The one lookup of a request: the admission finds the row and hands it on.
TEST(PermissionTable, an_admitted_call_gives_the_row_it_found) {
    // Admission returns the same row pointer that find_command_row gives, so the caller can
    // dispatch from it without a second lookup. tabs_snapshot runs on the Worker pool.
    auto const snapshot = vrel::admit_command(URLS, "tabs_snapshot", "quivra", "vrel://localhost/index.html");
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(*snapshot, vrel::find_command_row("tabs_snapshot"));
    EXPECT_EQ((*snapshot)->pool, vrel::CommandPool::Worker);
    EXPECT_NE((*snapshot)->task, nullptr);

    // A framework command is admitted with its Shell row and no task.
    auto const dragging =
        vrel::admit_command(URLS, "plugin:window|start_dragging", "quivra", "vrel://localhost/index.html");
    ASSERT_TRUE(dragging.has_value());
    EXPECT_EQ((*dragging)->name, "plugin:window|start_dragging");
    EXPECT_EQ((*dragging)->pool, vrel::CommandPool::Shell);
    EXPECT_EQ((*dragging)->task, nullptr);

    // The audio acquire command, called from a remote tab, runs on the Blocking pool.
    auto const audio =
        vrel::admit_command(URLS, "desktop_audio_acquire", "tab-0", std::string(vrel::QUIVRA_ORIGIN) + "/app");
    ASSERT_TRUE(audio.has_value());
    EXPECT_EQ((*audio)->pool, vrel::CommandPool::Blocking);
}

TEST(LabelPattern, star_matches_any_run_of_characters) {
    struct Case {
        std::string_view pattern, label;
        bool matches;
    };
    // "*" matches any run of characters, including an empty one. Without a star, the pattern must
    // equal the label, so an empty pattern matches only an empty label.
    constexpr Case CASES[] = {
        {"tab-*", "tab-0", true}, {"tab-*", "tab-", true},   {"tab-*", "tab", false}, {"quivra", "quivra", true},
        {"quivra", "quivr", false}, {"*", "", true},         {"*", "x", true},        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false}, {"*-0", "tab-0", true},  {"", "", true},          {"", "x", false},
    };
    for (auto const& row : CASES)
        EXPECT_EQ(vrel::label_matches(row.pattern, row.label), row.matches) << row.pattern << " / " << row.label;
}

TEST(PermissionTable, not_found_text_names_the_command) {
    // This not-found text differs from the ACL refusal text that admit_command gives.
    EXPECT_EQ(vrel::command_not_found_text("desktop_ready"), "Command desktop_ready not found");
}

} // namespace
