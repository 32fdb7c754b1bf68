#pragma once
// The five managed states, created by `setup` in this order and alive until the process ends:
// DesktopState, Tabs, Workspace, Sessions, Audio. Looked up through the accessors below; looking
// up a state that was never registered is fatal.
//
// Locks and their order (the one place they are named):
// - Tabs::tab_state          leaf; held briefly; released before ANY Host call (window, web view,
//                            event, focus). Never nested with Workspace::owner_label.
// - Tabs::action_lock        held for a whole tab action (tabs_action, tab_shortcut, a menu action,
//                            tab_open_link), Host calls inside included. Never on the main thread.
// - Workspace::sequence      held for a whole workspace_connect, _sync or _disconnect, Host calls
//                            inside included. Never on the main thread.
// - Workspace::owner_label   held briefly. Never nested with Tabs::tab_state.
// - Sessions::last_seen      held for the file and data-protection work of one vault operation.
// - VAULT_LOCK               process-wide, around the vault files.
// - Audio::exchange          held for a whole helper exchange, the helper's start included.
//                            Never on the main thread.
// - Audio::record            leaf; held briefly; never across an exchange, a Host call or a dialog.
// Nesting, outer before inner:
//   action_lock -> owner_label, action_lock -> tab_state, action_lock -> Audio::record (first tab only);
//   Audio::exchange -> Audio::record;
//   sequence -> owner_label, sequence -> tab_state;
//   Sessions -> VAULT_LOCK.
// DesktopState and the atomics of Workspace (lease, connected, exit) take no lock.
//
// Threads: the main thread takes only tab_state, owner_label and Audio::record, and never waits for a
// worker. Command tasks run on the runtime's workers (audio bodies on its blocking pool).

#include "core/app/app.h"
#include "core/app/audio.h"
#include "core/app/desktop_state.h"
#include "core/app/sessions.h"
#include "core/app/tabs.h"
#include "core/app/workspace.h"

namespace vrel {

inline DesktopState& desktop_state(App& app) { return app.state<DesktopState>(); }
inline Tabs& tabs_state(App& app) { return app.state<Tabs>(); }
inline Workspace& workspace_state(App& app) { return app.state<Workspace>(); }
inline Sessions& sessions_state(App& app) { return app.state<Sessions>(); }
inline Audio& audio_state(App& app) { return app.state<Audio>(); }

} // namespace vrel
