#include "core/config/permissions.h"

#include "core/config/identity.h"
#include "core/util/origin.h"

#include <algorithm>
#include <array>
#include <map>

namespace vrel {

namespace {

constexpr auto PROGRAM_COMMANDS = std::to_array<std::string_view>({
    "check_desktop_update",
    "clear_session",
    "desktop_audio_acknowledge_recovery",
    "desktop_audio_acquire",
    "desktop_audio_capabilities",
    "desktop_audio_release",
    "desktop_ready",
    "desktop_version",
    "diagnostic_exit",
    "diagnostic_status",
    "open_quivra",
    "read_session",
    "tab_open_link",
    "tab_shortcut",
    "tab_title",
    "tabs_action",
    "tabs_snapshot",
    "workspace_confirm_close",
    "workspace_connect",
    "workspace_disconnect",
    "workspace_error",
    "workspace_exit",
    "workspace_sync",
    "write_session",
});

// The framework's own permissions for the three framework commands the pages use; the rest of
// the framework's manifests is granted to nobody, so it is not listed.
constexpr std::string_view EVENT_ALLOW_LISTEN = "core:event:allow-listen";
constexpr std::string_view EVENT_ALLOW_UNLISTEN = "core:event:allow-unlisten";
constexpr std::string_view WINDOW_ALLOW_START_DRAGGING = "core:window:allow-start-dragging";

std::string permission_identifier(std::string_view prefix, std::string_view command) {
    std::string identifier(prefix);
    for (char c : command)
        identifier += c == '_' ? '-' : c;
    return identifier;
}

std::vector<Permission> build_manifest() {
    std::vector<Permission> manifest;
    for (std::string_view command : PROGRAM_COMMANDS) {
        manifest.push_back({permission_identifier("allow-", command), {command}, {}});
        manifest.push_back({permission_identifier("deny-", command), {}, {command}});
    }
    return manifest;
}

std::vector<Permission> framework_permissions() {
    return {
        {std::string(EVENT_ALLOW_LISTEN), {EVENT_LISTEN_COMMAND}, {}},
        {std::string(EVENT_ALLOW_UNLISTEN), {EVENT_UNLISTEN_COMMAND}, {}},
        {std::string(WINDOW_ALLOW_START_DRAGGING), {WINDOW_DRAGGING_COMMAND}, {}},
    };
}

std::vector<Capability> build_capabilities() {
    return {
        {"web-tabs",
         {"tab-*"},
         CapabilityOrigin::QuivraRemote,
         {"allow-check-desktop-update", "allow-clear-session", "allow-desktop-audio-acknowledge-recovery",
          "allow-desktop-audio-acquire", "allow-desktop-audio-capabilities", "allow-desktop-audio-release",
          "allow-desktop-ready", "allow-diagnostic-exit", "allow-diagnostic-status", "allow-open-quivra",
          "allow-read-session", "allow-tab-open-link", "allow-tab-shortcut", "allow-tab-title",
          "allow-workspace-confirm-close", "allow-workspace-connect", "allow-workspace-disconnect",
          "allow-workspace-error", "allow-workspace-exit", "allow-workspace-sync", "allow-write-session",
          EVENT_ALLOW_LISTEN, EVENT_ALLOW_UNLISTEN}},
        {"tab-bar",
         {"quivra"},
         CapabilityOrigin::Local,
         {"allow-check-desktop-update", "allow-desktop-version", "allow-tabs-action", "allow-tabs-snapshot",
          EVENT_ALLOW_LISTEN, EVENT_ALLOW_UNLISTEN, WINDOW_ALLOW_START_DRAGGING}},
        {"local-tabs",
         {"tab-*"},
         CapabilityOrigin::Local,
         {"allow-desktop-version", "allow-diagnostic-exit", "allow-diagnostic-status", "allow-open-quivra",
          "allow-tab-shortcut"}},
    };
}

Permission const& find_permission(std::span<Permission const> program, std::span<Permission const> framework,
                                  std::string_view identifier) {
    for (auto list : {program, framework}) {
        auto found = std::ranges::find(list, identifier, &Permission::identifier);
        if (found != list.end())
            return *found;
    }
    // A capability naming an unknown permission is a fault of the table itself.
    fatal();
}

std::vector<ResolvedGrant> resolve(std::span<Capability const> capabilities, std::span<Permission const> program) {
    auto const framework = framework_permissions();
    std::map<std::string_view, std::vector<Capability const*>> grants;
    for (Capability const& capability : capabilities) {
        for (std::string_view identifier : capability.permissions) {
            Permission const& permission = find_permission(program, framework, identifier);
            check(permission.deny.empty());
            for (std::string_view command : permission.allow)
                grants[command].push_back(&capability);
        }
    }
    std::vector<ResolvedGrant> resolved;
    for (auto& [command, granted] : grants)
        resolved.push_back({command, std::move(granted)});
    return resolved;
}

// The table, built once on first use and never changed.
struct Table {
    std::vector<Permission> manifest = build_manifest();
    std::vector<Capability> capabilities = build_capabilities();
    std::vector<ResolvedGrant> grants = resolve(capabilities, manifest);
};

Table const& table() {
    static Table const instance;
    return instance;
}

bool origin_matches(CapabilityOrigin origin, std::string_view page_url) {
    // Only the local form this program serves counts as local: a page at "http(s)://vrel.localhost"
    // is somebody else's and gets no local grant.
    bool const local = is_local_origin(page_url);
    switch (origin) {
    case CapabilityOrigin::Local:
        return local;
    case CapabilityOrigin::QuivraRemote:
        // The pattern QUIVRA_ORIGIN + "/*" matches every path, query and fragment at that origin.
        return !local && is_quivra_origin(page_url);
    }
    return false;
}

bool grant_matches(Capability const& capability, std::string_view webview_label, std::string_view page_url) {
    if (!origin_matches(capability.origin, page_url))
        return false;
    return std::ranges::any_of(capability.webview_patterns,
                               [&](std::string_view pattern) { return label_matches(pattern, webview_label); });
}

} // namespace

std::span<std::string_view const> program_command_names() { return PROGRAM_COMMANDS; }

std::span<Permission const> permission_manifest() { return table().manifest; }

std::span<Capability const> capabilities() { return table().capabilities; }

std::span<ResolvedGrant const> resolved_grants() { return table().grants; }

std::string remote_url_pattern() { return std::string(QUIVRA_ORIGIN) + "/*"; }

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
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

Result<void> admit_command(std::string_view command, std::string_view webview_label, std::string_view page_url) {
    auto const grants = resolved_grants();
    auto const found = std::ranges::find(grants, command, &ResolvedGrant::command);
    if (found != grants.end()) {
        for (Capability const* capability : found->capabilities) {
            if (grant_matches(*capability, webview_label, page_url))
                return {};
        }
    }
    return fail("Command " + std::string(command) + " not allowed by ACL");
}

std::string command_not_found_text(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

} // namespace vrel
