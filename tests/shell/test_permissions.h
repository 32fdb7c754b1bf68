/*
 * Admits a command only when the view label, the page URL's prefix and the command's membership in
 * one grant set agree; every other combination fails with a single refusal text naming the
 * command.
 */
#pragma once
// FIXME: a stand-in for the generated permission table until it lands: the three grants of
// the program (web-tabs, tab-bar, local-tabs) with the table's refusal text.

#include "core/util/result.h"

#include <set>
#include <string>
#include <string_view>

namespace vrel::shell::testing {

inline Result<void> test_admit(std::string_view command, std::string_view label, std::string_view url) {
    // Static sets of string_view over literals live for the whole program, so each contains call
    // compares content without allocating.
    static std::set<std::string_view> const web_tabs{
        "check_desktop_update", "clear_session", "desktop_audio_acknowledge_recovery", "desktop_audio_acquire",
        "desktop_audio_capabilities", "desktop_audio_release", "desktop_ready", "diagnostic_exit",
        "diagnostic_status", "open_quivra", "read_session", "tab_open_link", "tab_shortcut", "tab_title",
        "workspace_confirm_close", "workspace_connect", "workspace_disconnect", "workspace_error", "workspace_exit",
        "workspace_sync", "write_session", "plugin:event|listen", "plugin:event|unlisten"};
    static std::set<std::string_view> const tab_bar{"check_desktop_update", "desktop_version", "tabs_action",
                                                    "tabs_snapshot", "plugin:event|listen", "plugin:event|unlisten",
                                                    "plugin:window|start_dragging"};
    static std::set<std::string_view> const local_tabs{"desktop_version", "diagnostic_exit", "diagnostic_status",
                                                       "open_quivra", "tab_shortcut"};
    bool local = url.starts_with("vrel://localhost/");
    bool web = url.starts_with("https://quivra.vrel.com.br/");
    bool tab = label.starts_with("tab-");
    // For example, label tab-0 on a local page asking for open_quivra passes through local_tabs,
    // while the same view asking for tabs_snapshot fails with "Command tabs_snapshot not allowed
    // by ACL".
    if ((tab && web && web_tabs.contains(command)) || (label == "quivra" && local && tab_bar.contains(command)) ||
        (tab && local && local_tabs.contains(command)))
        return {};
    return fail("Command " + std::string(command) + " not allowed by ACL");
}

} // namespace vrel::shell::testing
