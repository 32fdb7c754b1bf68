#pragma once
// The state of the lease protocol by which the web system's workspace page owns the tab list, and
// the operations other parts of the program use to reach that page.

#include "core/app/guarded.h"
#include "core/app/view_id.h"
#include "core/util/result.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vrel {

class App;

inline constexpr char WORKSPACE_COMMAND_EVENT[] = "desktop-workspace-command";
inline constexpr char WORKSPACE_ERROR_EVENT[] = "desktop-workspace-error";

inline constexpr char WORKSPACE_UNAVAILABLE[] = "Área de trabalho indisponível";
inline constexpr char WORKSPACE_NOT_CONNECTED[] =
    "A Quivra web precisa estar atualizada e conectada para abrir abas compartilhadas.";
inline constexpr char WORKSPACE_SEND_FAILED[] = "Não foi possível enviar a ação à Quivra";

struct Workspace {
    // The web view of the page that last called workspace_connect; never cleared.
    Guarded<std::optional<ViewId>> owner_label{LockRank::WorkspaceOwnerLabel};
    // The last applied sync number; the same lock serialises connect, sync and disconnect.
    Guarded<std::uint64_t> sequence{LockRank::WorkspaceSequence, 0};
    // The current lease: +1 per connect and per accepted disconnect.
    std::atomic<std::uint64_t> lease = 0;
    // A validated list is in place: tab actions go to the page.
    std::atomic<bool> connected = false;
    // workspace_exit was called: the main window's close goes through. Never cleared.
    std::atomic<bool> exit = false;
};

// The owner's view, or none before the first connect. Takes `owner_label` alone and briefly;
// callers hold no lock, or the `action_lock` or `sequence` lock, never `tab_state`. Any thread.
std::optional<ViewId> workspace_owner(App&);

// Whether the page `label` (a caller's label) owns the workspace: the one owner check by label.
// As workspace_owner.
bool is_workspace_owner(App&, std::string_view label);

// The payload of "desktop-workspace-command": {"action":…,"id":…|null,"url":…|null}, compact.
std::string workspace_command_json(std::string_view action, std::optional<std::string> const& id,
                                   std::optional<std::string> const& url);

// Hands a tab action to the workspace page: emits "desktop-workspace-command" to the owner's
// label. Fails with WORKSPACE_NOT_CONNECTED while `connected` is false, WORKSPACE_UNAVAILABLE
// when no owner is known, WORKSPACE_SEND_FAILED when the emission fails. Any thread; takes
// `owner_label` briefly (never with `tab_state`).
Result<void> send_workspace_action(App&, std::string_view action, std::optional<std::string> id = std::nullopt,
                                   std::optional<std::string> url = std::nullopt);

// The page that owns the workspace is gone: its view committed a document that is not at the web
// system's origin, or its web process ended. Nobody would ever answer a forwarded action (the
// window's close included), so this counts as an accepted workspace_disconnect of the lease that
// is current now: `connected` false, lease + 1, the single tab of the owner's view, not ready.
// Nothing happens when a later connect has taken a new lease by then, or when the page's list is
// not in place (neither connected nor shown). Main thread: reads the lease and leaves the rest to
// a task on a worker, which takes the `sequence` lock; failures go to standard error.
void release_lost_workspace(App&);

} // namespace vrel
