#pragma once
// The main window's events: a close request while the web system is connected becomes the action
// "quit" for the workspace page, and the tab web views follow the window's size and scale.
//
// Main thread only. Reads the Workspace flags without a lock and takes `owner_label` and
// `tab_state` one after the other, briefly; never waits.

#include "core/app/desktop_events.h"

namespace vrel {

class App;

inline constexpr char TAB_RESIZE_FAILED[] = "Não foi possível redimensionar a aba";

// Close while not connected, or after workspace_exit. Otherwise keeps the window and sends "quit"
// to the workspace page (a failure is shown in a dialog).
CloseDecision on_main_window_close(App&);

// Lays the tab web views out under the bar: the owner's view only, else every tab record's view
// that exists. Failures go to standard error.
void relayout_tab_views(App&);

} // namespace vrel
