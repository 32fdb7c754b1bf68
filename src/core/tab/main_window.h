#pragma once
// The main window "quivra" as the tab work sees it: a frameless window whose top TAB_BAR_HEIGHT
// logical pixels hold the tab bar page, with the tab web view below it. Here: its close and its
// close rule, the place of the tab views and their layout when the window changes, the window
// actions (minimize, maximize, full screen) and the tab menu it pops up.
//
// Threads. The close rule and the observer run on the main thread: they read the Workspace flags
// without a lock and take `owner_label` and `tab_state` one after the other, briefly; they never
// wait. The rest waits for the main thread (Host calls): workers only. No lock is held across a
// Host call.

#include "core/app/desktop_events.h"
#include "core/app/host.h"
#include "core/app/view_observer.h"
#include "core/util/result.h"

#include <vector>

namespace vrel {

class App;

inline constexpr int TAB_BAR_HEIGHT = 44;

inline constexpr char WINDOW_UNAVAILABLE[] = "Janela indisponível";
inline constexpr char WINDOW_CLOSE_FAILED[] = "Não foi possível fechar a janela";
inline constexpr char WINDOW_SIZE_UNAVAILABLE[] = "Dimensões indisponíveis";
inline constexpr char WINDOW_SCALE_UNAVAILABLE[] = "Escala indisponível";
inline constexpr char TAB_RESIZE_FAILED[] = "Não foi possível redimensionar a aba";
inline constexpr char MENU_UNAVAILABLE[] = "Menu indisponível";
inline constexpr char MENU_OPEN_FAILED[] = "Não foi possível abrir o menu";
inline constexpr char MINIMIZE_FAILED[] = "Não foi possível minimizar";
inline constexpr char MAXIMIZE_FAILED[] = "Não foi possível maximizar";
inline constexpr char FULLSCREEN_UNAVAILABLE[] = "Tela cheia indisponível";

// Asks the main window to close, as its close button would (the close rule still decides).
// Fails with WINDOW_UNAVAILABLE or WINDOW_CLOSE_FAILED.
Result<void> close_main_window(App&);

// Main thread, the close rule of the main window: it closes while the web system is not
// connected, or after workspace_exit. Otherwise it stays, and "quit" goes to the workspace page
// (a failure is shown in a dialog): the web system decides.
CloseDecision main_window_close_decision(App&);

// The place of a tab web view for a content area of `size` physical pixels at `scale`: (0, 44),
// the whole width and the height below the bar, at least 1, in logical pixels.
ViewBounds tab_view_bounds(PhysicalSize size, double scale);

// tab_view_bounds for the main window as it is now. Fails with WINDOW_SIZE_UNAVAILABLE or
// WINDOW_SCALE_UNAVAILABLE.
Result<ViewBounds> current_tab_view_bounds(App&);

// Lays the tab web views out under the bar: the owner's view only, else every tab record's view
// that exists. Failures go to standard error.
void relayout_tab_views(App&);

// The window actions on the main window: minimize, and maximize or full screen turned on or off
// as the window system reports them now. Fail with MINIMIZE_FAILED; WINDOW_UNAVAILABLE or
// MAXIMIZE_FAILED; FULLSCREEN_UNAVAILABLE.
Result<void> minimize_main_window(App&);
Result<void> toggle_maximized(App&);
Result<void> toggle_fullscreen(App&);

// The six items of the tab menu, in order: back, forward, reload, home, fullscreen, update. A
// chosen item's id is "desktop-" followed by its action.
std::vector<MenuItem> tab_menu_items();

// Pops the tab menu up over the main window. Fails with MENU_UNAVAILABLE, WINDOW_UNAVAILABLE or
// MENU_OPEN_FAILED.
Result<void> pop_up_tab_menu(App&);

// The window's reaction to the events: a resize or rescale of the main window lays the tab views
// out again (relayout_tab_views).
class MainWindowObserver final : public ViewObserver {
public:
    explicit MainWindowObserver(App& app) : m_app(app) {}
    void main_window_resized() override;

private:
    App& m_app;
};

} // namespace vrel
