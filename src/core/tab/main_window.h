#pragma once
// The main window "quivra" as the tab work sees it: a frameless window whose top TAB_BAR_HEIGHT
// logical pixels hold the tab bar page, with the tab web view filling the rest of it below (the
// window lays it out: (0, TAB_BAR_HEIGHT), the window's width, its height less the bar's). Here:
// its close and its close rule, the window actions (minimize, maximize, full screen) and the tab
// menu it pops up.
//
// Threads. Everything here runs on the main thread and calls the window seam directly; nothing
// waits. The close rule reads the Workspace flags without a lock and takes `owner_view` briefly.
// A command that needs one of these posts it to the main thread as (part of) its one step.

#include "core/ground/desktop_events.h"
#include "core/ground/host.h"
#include "core/util/result.h"

#include <vector>

namespace vrel {

class App;

// The height of the tab bar across the top of the main window, in logical pixels; the shell packs
// the bar at this height, and the tab web view takes the rest of the window below it.
inline constexpr int TAB_BAR_HEIGHT = 44;

inline constexpr char WINDOW_UNAVAILABLE[] = "Janela indisponível";
inline constexpr char WINDOW_CLOSE_FAILED[] = "Não foi possível fechar a janela";
inline constexpr char MENU_UNAVAILABLE[] = "Menu indisponível";
inline constexpr char MENU_OPEN_FAILED[] = "Não foi possível abrir o menu";
inline constexpr char MINIMIZE_FAILED[] = "Não foi possível minimizar";
inline constexpr char MAXIMIZE_FAILED[] = "Não foi possível maximizar";
inline constexpr char FULLSCREEN_UNAVAILABLE[] = "Tela cheia indisponível";

// Asks the main window to close, as its close button would (the close rule still decides).
// Fails with WINDOW_UNAVAILABLE (no main window) or WINDOW_CLOSE_FAILED.
Result<void> close_main_window(App&);

// The close rule of the main window: it closes while the web system is not
// connected, or after workspace_exit. Otherwise it stays, and "quit" goes to the workspace page
// (a failure is shown in a dialog): the web system decides.
CloseDecision main_window_close_decision(App&);

// The window actions on the main window: minimize, and maximize or full screen turned on or off
// as the window system reports them now. Fail with MINIMIZE_FAILED; WINDOW_UNAVAILABLE or
// MAXIMIZE_FAILED; FULLSCREEN_UNAVAILABLE.
Result<void> minimize_main_window(App&);
Result<void> toggle_maximized(App&);
Result<void> toggle_fullscreen(App&);

// The items of the tab menu: the tab actions that have a menu text, in the order of tab_actions,
// each with its key as its accelerator. A chosen item's id is "desktop-" followed by its action.
std::vector<MenuItem> tab_menu_items();

// Pops the tab menu up over the main window. Fails with MENU_UNAVAILABLE, WINDOW_UNAVAILABLE or
// MENU_OPEN_FAILED.
Result<void> pop_up_tab_menu(App&);

} // namespace vrel
