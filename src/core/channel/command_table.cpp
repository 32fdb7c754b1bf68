// The 24 commands of the pages: name, argument decoder, caller check, body.

#include "core/app/audio_commands.h"
#include "core/app/command_arguments.h"
#include "core/app/version_and_diagnostics.h"
#include "core/tab/tab_actions.h"
#include "core/tab/tab_list.h"
#include "core/tab/tab_view.h"
#include "core/tab/workspace.h"
#include "core/channel/caller_checks.h"
#include "core/channel/command.h"
#include "core/channel/decoders.h"
#include "core/channel/invoke_handler.h"
#include "core/update/update_check.h"
#include "core/vault/session_command_bodies.h"

#include <algorithm>
#include <array>

namespace vrel {

namespace {

// Differs from quivra_or_local_origin only in passing LocalOrigin::NotAdmitted. The audio,
// session, desktop_ready, tab_title and tab_open_link rows use it.
Result<void> quivra_origin_only(App& app, std::string_view label) {
    return ensure_quivra_origin(app, label, LocalOrigin::NotAdmitted);
}

Result<void> quivra_or_local_origin(App& app, std::string_view label) {
    return ensure_quivra_origin(app, label, LocalOrigin::Admitted);
}

// The tab bar passes at once; every other caller as quivra_or_local_origin.
Result<void> tab_bar_or_quivra_or_local_origin(App& app, std::string_view label) {
    // The label is compared exactly; any other label, even one that begins with the same text,
    // goes on to the origin check.
    if (label == MAIN_LABEL)
        return {};
    return quivra_or_local_origin(app, label);
}

// Each row binds a name to a task built from decoder, caller check and body. The rows that carry
// BodyPool::Blocking run their bodies there; the others take command_task's default pool.
constexpr auto COMMANDS = std::to_array<Command>({
    // Audio control: bodies run on the blocking pool.
    {"desktop_audio_capabilities",
     &command_task<decode_nothing, quivra_origin_only, desktop_audio_capabilities, BodyPool::Blocking>},
    {"desktop_audio_release",
     &command_task<decode_audio_release, quivra_origin_only, desktop_audio_release, BodyPool::Blocking>},
    {"desktop_audio_acknowledge_recovery",
     &command_task<decode_nothing, quivra_origin_only, desktop_audio_acknowledge_recovery, BodyPool::Blocking>},
    {"desktop_audio_acquire",
     &command_task<decode_audio_acquire, quivra_origin_only, desktop_audio_acquire, BodyPool::Blocking>},
    // Application core.
    {"open_quivra", &command_task<decode_nothing, quivra_or_local_origin, open_quivra>},
    {"desktop_ready", &command_task<decode_nothing, quivra_origin_only, desktop_ready>},
    {"desktop_version", &command_task<decode_nothing, tab_bar_or_quivra_or_local_origin, desktop_version>},
    {"check_desktop_update", &command_task<decode_nothing, tab_bar_or_quivra_or_local_origin, check_desktop_update>},
    {"diagnostic_status", &command_task<decode_nothing, quivra_or_local_origin, diagnostic_status>},
    {"diagnostic_exit", &command_task<decode_nothing, quivra_or_local_origin, diagnostic_exit>},
    // Session vault.
    {"read_session", &command_task<decode_nothing, quivra_origin_only, read_session>},
    {"write_session", &command_task<decode_write_session, quivra_origin_only, write_session>},
    {"clear_session", &command_task<decode_nothing, quivra_origin_only, clear_session>},
    // Workspace lease protocol.
    {"workspace_connect", &command_task<decode_nothing, ensure_workspace_origin, workspace_connect>},
    {"workspace_sync", &command_task<decode_workspace_sync, ensure_workspace_origin, workspace_sync>},
    {"workspace_disconnect", &command_task<decode_workspace_disconnect, ensure_workspace_origin, workspace_disconnect>},
    {"workspace_error", &command_task<decode_workspace_error, ensure_workspace_origin, workspace_error>},
    {"workspace_exit", &command_task<decode_nothing, ensure_workspace_origin, workspace_exit>},
    // The question waits for the person: on the blocking pool, never on a worker.
    {"workspace_confirm_close",
     &command_task<decode_nothing, ensure_workspace_origin, workspace_confirm_close, BodyPool::Blocking>},
    // Tabs.
    {"tab_title", &command_task<decode_tab_title, quivra_origin_only, tab_title>},
    {"tab_open_link", &command_task<decode_tab_open_link, quivra_origin_only, tab_open_link>},
    {"tab_shortcut", &command_task<decode_tab_shortcut, quivra_or_local_origin, tab_shortcut>},
    {"tabs_action", &command_task<decode_tabs_action, ensure_local_bar, tabs_action>},
    {"tabs_snapshot", &command_task<decode_nothing, ensure_local_bar, tabs_snapshot>},
});

// Keeps the row count in step with the 24 commands this file names; adding or removing a row must
// update it.
static_assert(COMMANDS.size() == 24);

Command const* find_command(std::string_view name) {
    // A linear search over 24 rows by exact name; if two rows shared a name, the first would win.
    auto found = std::ranges::find(COMMANDS, name, &Command::name);
    // The pointer refers into the static table, so it stays valid for the whole run.
    return found == COMMANDS.end() ? nullptr : &*found;
}

} // namespace

bool is_known_command(std::string_view name) { return find_command(name) != nullptr; }

// On an unknown name it returns false before touching the request, so the caller still owns it and
// must answer it itself. On a known name it returns true at once, and the spawned task answers.
bool invoke_handler(App& app, Request&& request) {
    auto command = find_command(request.command);
    if (!command)
        return false;
    // A request without a responder could never be answered, and the task answers only through it.
    check(static_cast<bool>(request.respond));
    // `app` is captured by reference, so the App must outlive every spawned task. The lambda is
    // mutable so the request it owns can be moved into the task.
    app.runtime().spawn([&app, task = command->task, request = std::move(request)]() mutable {
        task(app, std::move(request));
    });
    return true;
}

} // namespace vrel
