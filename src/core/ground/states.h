#pragma once
// The five managed states, members of the App, built by `setup` in this order and alive until the
// process ends: DesktopState, Tabs, Workspace, Sessions, Audio. Beside them the App holds the update
// service (core/update/updater.h), which takes no lock. Reached through the accessors below.
//
// Locks and their order (the one place they are stated; core/ground/lock_rank.h gives each its rank
// and the lock-order check of the checking build enforces them):
// - Tabs::action_lock        held on a worker for a whole tab action (tabs_action, tab_shortcut, a
//                            menu action, tab_open_link), while the action's one step runs on the
//                            main thread. Never on the main thread.
// - Workspace::sequence      held on a worker for a whole workspace_connect, _sync or _disconnect,
//                            its one step on the main thread included. Never on the main thread.
// - Tabs::tab_state          held briefly; released before ANY window, web-view or event call (the
//                            seams of core/ground/host.h). Never nested with owner_view; no lock is
//                            taken inside it.
// - Workspace::owner_view     held briefly. Never nested with tab_state; no lock is taken inside it.
// - Audio::exchange          held for a whole exchange with the audio helper, the helper's start
//                            included. Never on the main thread.
// - Audio::record            held briefly; no other lock is taken inside it.
// - Sessions::last_seen      held for the file and data-protection work of one vault operation.
//                            Never on the main thread.
// - VAULT_LOCK               process-wide, around the vault files; taken only inside Sessions (or
//                            alone). Never on the main thread.
// Nesting, outer before inner (no other nesting is allowed):
//   action_lock -> owner_view, action_lock -> tab_state,
//   action_lock -> Audio::exchange, action_lock -> Audio::record, Audio::exchange -> Audio::record;
//   sequence -> owner_view, sequence -> tab_state;
//   Sessions -> VAULT_LOCK.
// DesktopState, the atomics of Workspace (lease, connected, exit) and the update service take no
// lock.
//
// Threads: the tab and window logic runs on the main thread and calls the view and window seams
// directly. A command that needs it posts one step there and waits for it (run_on_main_thread,
// core/ground/main_thread_step.h): workers holding action_lock or sequence wait for the main thread so,
// and blocking threads holding Audio::exchange for helper answers, so the main thread never takes
// those, nor Sessions or VAULT_LOCK: it takes only tab_state, owner_view and Audio::record, which
// everyone holds briefly, and it never waits for a worker. Command tasks run on the runtime's
// workers; whatever waits for a person or another process (helper exchanges, dialogs, downloads)
// runs on the runtime's blocking pool.

#include "core/ground/app_handle.h"

namespace vrel {

inline DesktopState& desktop_state(App& app) { return app.desktop(); }
inline Tabs& tabs_state(App& app) { return app.tabs(); }
inline Workspace& workspace_state(App& app) { return app.workspace(); }
inline Sessions& sessions_state(App& app) { return app.sessions(); }
inline Audio& audio_state(App& app) { return app.audio(); }

} // namespace vrel
