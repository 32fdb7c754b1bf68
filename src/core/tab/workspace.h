#pragma once
// The workspace lease: the web system's workspace page takes the tab list over with a lease
// (connect), keeps it in step under increasing sequence numbers (sync) and gives it back
// (disconnect). A newer lease makes every call that carries an older one stale. Here too: how the
// rest of the program reaches that page, the page's six commands, and what happens when the page
// is gone.
//
// Threads. Connect, sync and disconnect run on workers: each holds the `sequence` lock of
// Workspace for its whole run, its one step on the main thread (the list put in place, the
// "desktop-tabs" event, the focus) included, and takes `owner_view` and `tab_state` inside it,
// never the other way round. What reaches the page (send_workspace_action) and the observer run on
// the main thread.

#include "core/channel/front_snapshot.h"
#include "core/ground/guarded.h"
#include "core/ground/view_id.h"
#include "core/ground/view_observer.h"
#include "core/util/result.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vrel {

class App;
struct NoArguments;
struct WorkspaceSyncArguments;
struct WorkspaceDisconnectArguments;
struct WorkspaceErrorArguments;

inline constexpr std::size_t FRONT_TAB_ID_MAX_BYTES = 64;
inline constexpr char FRONT_TAB_ID_PREFIX[] = "workspace-";
inline constexpr std::size_t WORKSPACE_ERROR_MAX_CHARS = 500;

inline constexpr char WORKSPACE_COMMAND_EVENT[] = "desktop-workspace-command";
inline constexpr char WORKSPACE_ERROR_EVENT[] = "desktop-workspace-error";

inline constexpr char WORKSPACE_REPLACED[] = "Área de trabalho substituída";
inline constexpr char TAB_SELECTION_INVALID[] = "Seleção de aba inválida";
inline constexpr char TABS_STATE_INVALID[] = "Estado das abas inválido";
inline constexpr char WORKSPACE_UNAVAILABLE[] = "Área de trabalho indisponível";
inline constexpr char WORKSPACE_NOT_CONNECTED[] =
    "A Quivra web precisa estar atualizada e conectada para abrir abas compartilhadas.";
inline constexpr char WORKSPACE_SEND_FAILED[] = "Não foi possível enviar a ação à Quivra";
inline constexpr char WORKSPACE_WARNING_UNAVAILABLE[] = "Aviso indisponível";

struct Workspace {
    // The web view of the page that last called workspace_connect; never cleared. (Named for what
    // it holds: the id of a web view, not its label.)
    Guarded<std::optional<ViewId>> owner_view{LockRank::WorkspaceOwnerView};
    // The last applied sync number; the same lock serialises connect, sync and disconnect.
    Guarded<std::uint64_t> sequence{LockRank::WorkspaceSequence, 0};
    // The current lease: +1 per connect and per accepted disconnect.
    std::atomic<std::uint64_t> lease = 0;
    // A validated list is in place: tab actions go to the page.
    std::atomic<bool> connected = false;
    // workspace_exit was called: the main window's close goes through. Never cleared.
    std::atomic<bool> exit = false;
};

// The owner's view, or none before the first connect. Takes `owner_view` alone and briefly;
// callers hold no lock, or the `action_lock` or `sequence` lock, never `tab_state`. Any thread.
std::optional<ViewId> workspace_owner(App&);

// Whether the page in `view` owns the workspace. As workspace_owner.
bool is_workspace_owner(App&, ViewId view);

// Whether the workspace page's list is in place: `connected`, or the bar still shows the list the
// page synced last (a new lease taken after a reload, not synced yet). Any thread; takes
// `tab_state` briefly.
bool workspace_list_in_place(App&);

// Whether the page in `view` holds the tab list now: it owns the workspace and its list is in
// place. Its own view then has no tab record. Any other time (before its first connect, or after
// its lease was given back when the page was lost) "tab-0" is a tab of the desktop's like any
// other. The one rule of who holds the tab list. Any thread; takes `owner_view` and `tab_state`
// one after the other, each briefly.
bool holds_tab_list(App&, ViewId view);

// The payload of "desktop-workspace-command": {"action":…,"id":…|null,"url":…|null}, compact.
std::string workspace_command_json(std::string_view action, std::optional<std::string> const& id,
                                   std::optional<std::string> const& url);

// Hands a tab action to the workspace page: emits "desktop-workspace-command" to the owner's
// view. Fails with WORKSPACE_NOT_CONNECTED while `connected` is false, WORKSPACE_UNAVAILABLE
// when no owner is known, WORKSPACE_SEND_FAILED when the emission fails. Main thread; takes
// `owner_view` briefly (never with `tab_state`).
Result<void> send_workspace_action(App&, std::string_view action, std::optional<std::string> id = std::nullopt,
                                   std::optional<std::string> url = std::nullopt);

// The checks of a synced list: not empty; ids "workspace-" and 1 to 54 bytes of [A-Za-z0-9-],
// unique; titles of at most 160 characters; an active id that is one of the ids, or empty while
// every tab is loading. Fails with TAB_SELECTION_INVALID or TABS_STATE_INVALID, first failure first.
Result<void> validate_front_snapshot(FrontSnapshot const&);

// Worker. `view` becomes the owner; `connected` false, stored sequence 0, and the new lease is
// answered.
Result<std::uint64_t> connect_workspace(App&, ViewId view);

// Worker. Applies the page's list when `lease` is current and `sequence` is larger than the last
// applied one; an old or equal sequence is answered with success and changes nothing. The list is
// checked on the worker, then put in place in one step on the main thread, where the focus goes to
// `view` when the active id changed to a non-empty one.
Result<void> sync_workspace(App&, ViewId view, std::uint64_t lease, std::uint64_t sequence,
                            FrontSnapshot const& snapshot);

enum class LeaseRelease {
    // The page gives its list back (workspace_disconnect).
    Always,
    // The page is gone: only when its list is in place (connected, or shown as ready).
    OnlyWhenInPlace,
};

// Worker. When `lease` is current: `connected` false, lease + 1, and the tab list becomes the
// single tab of `view` (its record id) titled "Quivra", not loading, active, with workspace_ready
// false, in one step on the main thread. An old lease changes nothing. Fails with the error of
// replace_tabs (the lease stays raised).
Result<void> disconnect_workspace(App&, ViewId view, std::uint64_t lease, LeaseRelease);

// Worker. The same for whoever owns the workspace now (nothing when nobody ever connected).
Result<void> release_workspace_lease(App&, std::uint64_t lease, LeaseRelease);

// The page that owns the workspace is gone: its view committed a document that is not at the web
// system's origin, or its web process ended. Nobody would ever answer a forwarded action (the
// window's close included), so this counts as an accepted workspace_disconnect of the lease that
// is current now: `connected` false, lease + 1, the single tab of the owner's view, not ready.
// Nothing happens when a later connect has taken a new lease by then, or when the page's list is
// not in place (neither connected nor shown). Main thread: reads the lease and leaves the rest to
// a task on a worker, which takes the `sequence` lock; failures go to standard error.
void release_lost_workspace(App&);

// The workspace's reactions to the events of the views: when the page in a view holds the tab list
// (holds_tab_list) and the view commits a document that is not at the web system's origin, or a
// web process of the view ends, the page is gone: release_lost_workspace.
class WorkspaceObserver final : public ViewObserver {
public:
    explicit WorkspaceObserver(App& app) : m_app(app) {}
    void load_changed(ViewId view, LoadEvent event, std::string_view url, std::uint64_t navigation_id) override;
    void web_process_ended(ViewId view) override;

private:
    App& m_app;
};

// The six commands of the workspace page ("tab-0" at the web system's origin). Their caller check,
// ensure_workspace_origin, runs before these bodies (see the command table).
// Worker. The new lease, a JSON number.
Result<std::string> workspace_connect(App&, ViewId caller, NoArguments);
// Worker. null; see sync_workspace.
Result<std::string> workspace_sync(App&, ViewId caller, WorkspaceSyncArguments);
// Worker. null; an old lease changes nothing.
Result<std::string> workspace_disconnect(App&, ViewId caller, WorkspaceDisconnectArguments);
// Worker. With the current lease, the first 500 characters of the message go to the tab bar's
// warning strip ("desktop-workspace-error", one step on the main thread); an old lease emits
// nothing. null, or "Aviso indisponível".
Result<std::string> workspace_error(App&, ViewId caller, WorkspaceErrorArguments);
// Worker. Sets `exit` (first, whatever follows), then asks the main window to close (one step on
// the main thread). null, or the texts of close_main_window.
Result<std::string> workspace_exit(App&, ViewId caller, NoArguments);
// Blocking pool: asks the person whether unsaved changes may be discarded and waits for the
// answer. true for "Descartar e fechar", false otherwise.
Result<std::string> workspace_confirm_close(App&, ViewId caller, NoArguments);

} // namespace vrel
