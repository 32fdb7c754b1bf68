// Every command of the pages, one row each: name, admitted callers, pool, and the task made of the
// argument decoder, the caller check and the body.

#include "core/app/command_table.h"

#include "core/app/caller_checks.h"
#include "core/app/version_and_diagnostics.h"
#include "core/channel/command_arguments.h"
#include "core/channel/decoders.h"
#include "core/channel/invoke_handler.h"
#include "core/desktop_audio/audio_commands.h"
#include "core/tab/tab_actions.h"
#include "core/tab/tab_list.h"
#include "core/tab/tab_view.h"
#include "core/tab/workspace.h"
#include "core/update/update_check.h"
#include "core/vault/session_command_bodies.h"

#include <algorithm>
#include <array>

namespace vrel {

namespace {

Result<ViewId> quivra_origin_only(App& app, std::optional<ViewId> caller) {
    return ensure_quivra_origin(app, caller, LocalOrigin::NotAdmitted);
}

Result<ViewId> quivra_or_local_origin(App& app, std::optional<ViewId> caller) {
    return ensure_quivra_origin(app, caller, LocalOrigin::Admitted);
}

// The tab bar passes at once; every other caller as quivra_or_local_origin.
Result<ViewId> tab_bar_or_quivra_or_local_origin(App& app, std::optional<ViewId> caller) {
    if (caller == ViewId::TabBar)
        return ViewId::TabBar;
    return quivra_or_local_origin(app, caller);
}

using enum Grants;
using enum CommandPool;

constexpr auto ROWS = std::to_array<CommandRow>({
    // Audio control: waits for the helper process, so on the blocking pool.
    {"desktop_audio_capabilities", WebTabs, Blocking,
     &command_task<decode_nothing, quivra_origin_only, desktop_audio_capabilities>},
    {"desktop_audio_release", WebTabs, Blocking,
     &command_task<decode_audio_release, quivra_origin_only, desktop_audio_release>},
    {"desktop_audio_acknowledge_recovery", WebTabs, Blocking,
     &command_task<decode_nothing, quivra_origin_only, desktop_audio_acknowledge_recovery>},
    {"desktop_audio_acquire", WebTabs, Blocking,
     &command_task<decode_audio_acquire, quivra_origin_only, desktop_audio_acquire>},
    // Application core.
    {"open_quivra", WebTabs | LocalTabs, Worker, &command_task<decode_nothing, quivra_or_local_origin, open_quivra>},
    {"desktop_ready", WebTabs, Worker, &command_task<decode_nothing, quivra_origin_only, desktop_ready>},
    {"desktop_version", TabBar | LocalTabs, Worker,
     &command_task<decode_nothing, tab_bar_or_quivra_or_local_origin, desktop_version>},
    {"check_desktop_update", WebTabs | TabBar, Worker,
     &command_task<decode_nothing, tab_bar_or_quivra_or_local_origin, check_desktop_update>},
    {"diagnostic_status", WebTabs | LocalTabs, Worker,
     &command_task<decode_nothing, quivra_or_local_origin, diagnostic_status>},
    {"diagnostic_exit", WebTabs | LocalTabs, Worker,
     &command_task<decode_nothing, quivra_or_local_origin, diagnostic_exit>},
    // Session vault.
    {"read_session", WebTabs, Worker, &command_task<decode_nothing, quivra_origin_only, read_session>},
    {"write_session", WebTabs, Worker, &command_task<decode_write_session, quivra_origin_only, write_session>},
    {"clear_session", WebTabs, Worker, &command_task<decode_nothing, quivra_origin_only, clear_session>},
    // Workspace lease protocol.
    {"workspace_connect", WebTabs, Worker, &command_task<decode_nothing, ensure_workspace_origin, workspace_connect>},
    {"workspace_sync", WebTabs, Worker, &command_task<decode_workspace_sync, ensure_workspace_origin, workspace_sync>},
    {"workspace_disconnect", WebTabs, Worker,
     &command_task<decode_workspace_disconnect, ensure_workspace_origin, workspace_disconnect>},
    {"workspace_error", WebTabs, Worker, &command_task<decode_workspace_error, ensure_workspace_origin, workspace_error>},
    {"workspace_exit", WebTabs, Worker, &command_task<decode_nothing, ensure_workspace_origin, workspace_exit>},
    // The question waits for the person: on the blocking pool, never on a worker.
    {"workspace_confirm_close", WebTabs, Blocking,
     &command_task<decode_nothing, ensure_workspace_origin, workspace_confirm_close>},
    // Tabs.
    {"tab_title", WebTabs, Worker, &command_task<decode_tab_title, quivra_origin_only, tab_title>},
    {"tab_open_link", WebTabs, Worker, &command_task<decode_tab_open_link, quivra_origin_only, tab_open_link>},
    {"tab_shortcut", WebTabs | LocalTabs, Worker,
     &command_task<decode_tab_shortcut, quivra_or_local_origin, tab_shortcut>},
    {"tabs_action", TabBar, Worker, &command_task<decode_tabs_action, ensure_local_bar, tabs_action>},
    {"tabs_snapshot", TabBar, Worker, &command_task<decode_nothing, ensure_local_bar, tabs_snapshot>},
    // Framework commands, carried out by the shell.
    {EVENT_LISTEN_COMMAND, WebTabs | TabBar, Shell},
    {EVENT_UNLISTEN_COMMAND, WebTabs | TabBar, Shell},
    {WINDOW_DRAGGING_COMMAND, TabBar, Shell},
});

// Every row is admitted to someone, and 24 of them are the program's. (Whether a row has its task
// is not a constant expression in every build; the tests check that the shell's rows alone have none.)
static_assert(std::ranges::count_if(ROWS, [](CommandRow const& row) { return !is_shell_row(row); }) == 24);
static_assert(std::ranges::none_of(ROWS, [](CommandRow const& row) { return row.admitted == None; }));

} // namespace

std::span<CommandRow const> command_rows() { return ROWS; }

CommandRow const* find_command_row(std::string_view name) {
    auto found = std::ranges::find(ROWS, name, &CommandRow::name);
    return found == ROWS.end() ? nullptr : &*found;
}

void invoke_handler(App& app, CommandRow const& row, Request&& request) {
    check(row.task != nullptr && static_cast<bool>(request.respond));
    auto task = [&app, run = row.task, request = std::move(request)]() mutable { run(app, std::move(request)); };
    if (row.pool == CommandPool::Blocking)
        app.runtime().spawn_blocking(std::move(task));
    else
        app.runtime().spawn(std::move(task));
}

} // namespace vrel
