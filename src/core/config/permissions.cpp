/*
 * Derives the program's access-control tables from the command table once, on first use, and
 * answers whether a web view may run a command. Rows that are not shell rows become program
 * commands, sorted by name, each with an allow and a deny permission. Shell rows get only an allow
 * permission. Three fixed capabilities each receive the allow permissions of the rows whose
 * admitted grants hold the capability's grant. `Table` builds these in member order, and the
 * public accessors return spans into that one static instance. admit_command passes a command when
 * some capability holds the row's grant and matches both the page's origin and the web view's
 * label.
 */
#include "core/config/permissions.h"

#include "core/channel/command_table.h"
#include "core/channel/page_origin.h"
#include "core/config/identity.h"

#include <algorithm>

namespace vrel {

namespace {

// The framework names its commands "plugin:<plugin>|<command>" and their allow permissions
// "core:<plugin>:allow-<command>".
constexpr std::string_view FRAMEWORK_PREFIX = "plugin:";

// Copies the name with each '_' turned into '-', e.g. "open_tab" gives "open-tab".
std::string dashed(std::string_view name) {
    std::string text(name);
    std::ranges::replace(text, '_', '-');
    return text;
}

bool is_framework_command(std::string_view name) { return name.starts_with(FRAMEWORK_PREFIX); }

// A program command "a_b" gives "allow-a-b". A framework command "plugin:p|a_b" drops the prefix
// and splits at the bar, giving "core:p:allow-a-b".
std::string allow_permission(std::string_view command) {
    if (!is_framework_command(command))
        return "allow-" + dashed(command);
    auto const plugin_and_name = command.substr(FRAMEWORK_PREFIX.size());
    auto const bar = plugin_and_name.find('|');
    return "core:" + std::string(plugin_and_name.substr(0, bar)) + ":allow-" + dashed(plugin_and_name.substr(bar + 1));
}

// Only rows that are not shell rows are kept. Sorting fixes the manifest's order whatever order
// the rows come in.
std::vector<std::string_view> sorted_program_commands() {
    std::vector<std::string_view> names;
    for (CommandRow const& row : command_rows())
        if (!is_shell_row(row))
            names.push_back(row.name);
    std::ranges::sort(names);
    return names;
}

// Makes two entries per command, allow then deny. For {"a_b"} this gives {"allow-a-b", allow
// {a_b}} and then {"deny-a-b", deny {a_b}}.
std::vector<Permission> build_manifest(std::span<std::string_view const> commands) {
    std::vector<Permission> manifest;
    for (std::string_view command : commands) {
        manifest.push_back({allow_permission(command), {command}, {}});
        manifest.push_back({"deny-" + dashed(command), {}, {command}});
    }
    return manifest;
}

// The framework's own allow permissions for the framework commands the pages use; the rest of the
// framework's manifests is granted to nobody, so it is not listed.
std::vector<Permission> build_framework_permissions() {
    std::vector<Permission> permissions;
    for (CommandRow const& row : command_rows())
        if (is_shell_row(row))
            permissions.push_back({allow_permission(row.name), {row.name}, {}});
    return permissions;
}

// The allow permissions a grant gives: the program commands' in the manifest's order, then the
// framework commands'.
std::vector<std::string_view> granted_permissions(Grants grant, std::span<Permission const> manifest,
                                                  std::span<Permission const> framework) {
    std::vector<std::string_view> granted;
    // Deny entries have an empty allow list, so they are skipped. Each allow command was taken
    // from command_rows, so its row is found.
    for (auto list : {manifest, framework})
        for (Permission const& permission : list)
            if (!permission.allow.empty() && holds(find_command_row(permission.allow.front())->admitted, grant))
                granted.push_back(permission.identifier);
    return granted;
}

// The fixed capabilities are web-tabs (remote origin, labels "tab-*"), tab-bar (local, label
// "quivra") and local-tabs (local, "tab-*"). Their permission lists are filled in afterwards from
// their grants.
std::vector<Capability> build_capabilities(std::span<Permission const> manifest, std::span<Permission const> framework) {
    std::vector<Capability> capabilities{
        {"web-tabs", {"tab-*"}, CapabilityOrigin::QuivraRemote, {}, Grants::WebTabs},
        {"tab-bar", {"quivra"}, CapabilityOrigin::Local, {}, Grants::TabBar},
        {"local-tabs", {"tab-*"}, CapabilityOrigin::Local, {}, Grants::LocalTabs},
    };
    for (Capability& capability : capabilities)
        capability.permissions = granted_permissions(capability.grant, manifest, framework);
    return capabilities;
}

// Makes one entry per row, shell rows included, when at least one capability admits it, sorted by
// command name. The entries point into `capabilities`, so that vector must stay where it is.
std::vector<ResolvedGrant> resolve(std::span<Capability const> capabilities) {
    std::vector<ResolvedGrant> resolved;
    for (CommandRow const& row : command_rows()) {
        ResolvedGrant grant{row.name, {}};
        for (Capability const& capability : capabilities)
            if (holds(row.admitted, capability.grant))
                grant.capabilities.push_back(&capability);
        if (!grant.capabilities.empty())
            resolved.push_back(std::move(grant));
    }
    std::ranges::sort(resolved, {}, &ResolvedGrant::command);
    return resolved;
}

// The table, derived once on first use and never changed. The members refer to each other, so
// they are made in this order and never moved.
struct Table {
    std::vector<std::string_view> commands = sorted_program_commands();
    std::vector<Permission> manifest = build_manifest(commands);
    std::vector<Permission> framework = build_framework_permissions();
    std::vector<Capability> capabilities = build_capabilities(manifest, framework);
    std::vector<ResolvedGrant> grants = resolve(capabilities);

    Table() = default;
    Table(Table const&) = delete;
    Table& operator=(Table const&) = delete;
};

Table const& table() {
    // A function-local static is built once; concurrent first callers wait for that one
    // construction.
    static Table const instance;
    return instance;
}

// Local capabilities need a local page. QuivraRemote capabilities need a web-system page. Any
// other enum value falls through to false.
bool origin_matches(CapabilityOrigin origin, PageOrigin page) {
    switch (origin) {
    case CapabilityOrigin::Local:
        return page == PageOrigin::Local;
    case CapabilityOrigin::QuivraRemote:
        // The pattern QUIVRA_ORIGIN + "/*" matches every path, query and fragment at that origin.
        return page == PageOrigin::WebSystem;
    }
    return false;
}

bool label_matches_any(Capability const& capability, std::string_view webview_label) {
    return std::ranges::any_of(capability.webview_patterns,
                               [&](std::string_view pattern) { return label_matches(pattern, webview_label); });
}

} // namespace

std::span<std::string_view const> program_command_names() { return table().commands; }

std::span<Permission const> permission_manifest() { return table().manifest; }

std::span<Capability const> capabilities() { return table().capabilities; }

std::span<ResolvedGrant const> resolved_grants() { return table().grants; }

std::string remote_url_pattern() { return std::string(QUIVRA_ORIGIN) + "/*"; }

// Each '*' matches any run of characters, the empty run included, and every other character
// matches only itself. Example: pattern "tab-*" with label "tab-3". The four letters match, the
// star is recorded at p=4 with l=4, and p moves to 5. The pattern then ends, so the star takes
// '3', and p ends at 5, the pattern's size, which is a match. The label "quivra" fails at once:
// 'q' is not 't' and no star has been seen yet.
bool label_matches(std::string_view pattern, std::string_view label) {
    // Iterative wildcard match: remember the last "*" and how much of the label it has taken.
    std::size_t p = 0, l = 0;
    std::size_t star = std::string_view::npos, star_label = 0;
    while (l < label.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_label = l;
        } else if (p < pattern.size() && pattern[p] == label[l]) {
            ++p;
            ++l;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            l = ++star_label;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match the empty rest of the label. An empty label
    // therefore matches only a pattern made of stars.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// The first capability that passes all three checks admits the command. An unknown command gets
// the same ACL failure text as a refused one.
Result<CommandRow const*> admit_command(std::string_view command, std::string_view webview_label,
                                        std::string_view page_url) {
    if (auto const* row = find_command_row(command)) {
        auto const page = page_origin(page_url);
        for (Capability const& capability : capabilities()) {
            if (holds(row->admitted, capability.grant) && origin_matches(capability.origin, page) &&
                label_matches_any(capability, webview_label))
                return row;
        }
    }
    return fail("Command " + std::string(command) + " not allowed by ACL");
}

std::string command_not_found_text(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

} // namespace vrel
