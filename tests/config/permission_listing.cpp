/*
 * Builds the test-side permission listing from the production command rows and capabilities. The
 * sorted program command names drive both the manifest, which has an allow and a deny entry per
 * command, and each capability's list of granted permissions. Framework rows, recognised by
 * is_shell_row, get the framework's own "core:<plugin>:allow-<command>" names instead.
 * resolved_grants checks every row against every capability and keeps the rows at least one
 * capability admits.
 */
#include "permission_listing.h"

#include "core/app/command_table.h"
#include "program_commands.h"

#include <algorithm>

namespace vrel::test {

namespace {

// The framework names its commands "plugin:<plugin>|<command>".
constexpr std::string_view FRAMEWORK_PREFIX = "plugin:";

std::string dashed(std::string_view name) {
    std::string text(name);
    std::ranges::replace(text, '_', '-');
    return text;
}

std::string allow_permission(CommandRow const& row) {
    if (!is_shell_row(row))
        return "allow-" + dashed(row.name);
    // Example: "plugin:window|start_dragging" loses its prefix to give "window|start_dragging",
    // which splits at "|" into "core:window:allow-start-dragging".
    auto const plugin_and_name = row.name.substr(FRAMEWORK_PREFIX.size());
    auto const bar = plugin_and_name.find('|');
    return "core:" + std::string(plugin_and_name.substr(0, bar)) + ":allow-" + dashed(plugin_and_name.substr(bar + 1));
}

} // namespace

std::vector<std::string_view> sorted_program_command_names() {
    auto names = program_command_names();
    std::ranges::sort(names);
    return names;
}

std::vector<Permission> permission_manifest() {
    std::vector<Permission> manifest;
    for (std::string_view command : sorted_program_command_names()) {
        // The allow entry takes its name from the command's row, while the deny entry is always
        // "deny-" plus the dashed name.
        manifest.push_back({allow_permission(*find_command_row(command)), {command}, {}});
        manifest.push_back({"deny-" + dashed(command), {}, {command}});
    }
    return manifest;
}

std::vector<std::string> granted_permissions(Capability const& capability) {
    std::vector<std::string> granted;
    for (std::string_view command : sorted_program_command_names())
        if (holds(find_command_row(command)->admitted, capability.grant))
            granted.push_back(allow_permission(*find_command_row(command)));
    // Framework permissions come after all program commands, in the rows' own order.
    for (CommandRow const& row : command_rows())
        if (is_shell_row(row) && holds(row.admitted, capability.grant))
            granted.push_back(allow_permission(row));
    return granted;
}

std::vector<ResolvedGrant> resolved_grants() {
    std::vector<ResolvedGrant> resolved;
    for (CommandRow const& row : command_rows()) {
        ResolvedGrant grant{row.name, {}};
        for (Capability const& capability : capabilities())
            if (holds(row.admitted, capability.grant))
                grant.capabilities.push_back(&capability);
        if (!grant.capabilities.empty())
            resolved.push_back(std::move(grant));
    }
    // Sorted by command name; the capability list inside each grant keeps the capabilities' order.
    std::ranges::sort(resolved, {}, &ResolvedGrant::command);
    return resolved;
}

} // namespace vrel::test
