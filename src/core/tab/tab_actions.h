#pragma once
// Tab actions from the tab bar (tabs_action), the web system's pages (tab_shortcut) and the tab
// menu meet in run_tab_action. While the workspace page is connected the tab actions go to it;
// the desktop itself carries out the window actions, the update check and the menu.
//
// Every whole action holds the `action_lock` of Tabs (taken by the commands and by
// run_menu_action on a worker, never on the main thread) and runs its work on the main thread in
// one step, while the worker waits for it; there `owner_view` and `tab_state` are taken briefly,
// one after the other.

#include "core/ground/view_observer.h"
#include "core/tab/tab_list.h"
#include "core/util/result.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vrel {

class App;
struct TabsActionArguments;
struct TabShortcutArguments;

inline constexpr char ACTION_UNKNOWN[] = "Ação desconhecida";
inline constexpr char SHORTCUT_NOT_AUTHORIZED[] = "Atalho não autorizado";
inline constexpr char WINDOW_ALREADY_STARTED[] = "A janela já iniciou";
inline constexpr char TAB_ID_MISSING[] = "Aba ausente";
inline constexpr char MENU_ITEM_PREFIX[] = "desktop-";

// Where a tab action goes, whichever way it came in.
enum class TabActionRoute {
    // To the workspace page (send_workspace_action): the bar's with its tab id while the web system
    // is connected; a shortcut's or a menu item's without id, refused while it is not.
    Forwarded,
    // To the workspace page from the bar while the web system is connected, and from nowhere else.
    ForwardedFromBar,
    // The bar's own, connected or not.
    BarOnly,
    // Pops up the tab menu.
    Menu,
    // Carried out by the desktop on the main window, once the target view exists.
    Local,
};

// One tab action, the one place that names it: where it goes, what the desktop does with it
// itself, and how a person reaches it besides the bar.
struct TabAction {
    std::string_view name;
    TabActionRoute route;
    // What run_tab_action does itself: for Local and Menu; null otherwise.
    Result<void> (*run)(App&);
    // What the bar's action does, with the bar's tab id, where it is not forwarded (while the web
    // system is not connected; BarOnly always). Null: run_tab_action does it.
    Result<void> (*on_bar)(App&, std::optional<std::string> const& id);
    // The key that the pages turn into this action ("Ctrl+Shift+Tab", "F11"): tab_shortcut
    // accepts only actions that have one, and the menu item shows it as its accelerator. The pages
    // keep their own copy of these keys (dist-desktop/assets/shortcuts.js). Empty: none.
    std::string_view key;
    // The text of its tab menu item, whose id is MENU_ITEM_PREFIX and the name. Empty: no item.
    std::string_view menu_text;
};

// Every tab action, the tab menu's items in the menu's order.
std::span<TabAction const> tab_actions();

// Main thread, inside a step whose worker holds the `action_lock`. "menu" pops up the tab menu;
// the tab actions are forwarded to the workspace page without id; minimize, maximize, fullscreen
// and update act on the main window, the one window of the program, once the target view (the
// owner's, else the active tab's) exists: "Aba indisponível" without one.
Result<void> run_tab_action(App&, std::string_view action);

// Worker: the routing of the tab bar's action `action` (with the tab `id`, if any) under the
// `action_lock`, and the snapshot taken afterwards, still under it; both in one step on the main
// thread ("start" creates the tab there, create_first_tab).
Result<TabsSnapshot> run_bar_action(App&, std::string const& action, std::optional<std::string> const& id);

// Worker: a shortcut from the view `view`, allowed for the workspace owner or the active tab and
// only for new, next, previous, back, forward, reload, close and fullscreen (checked on the
// worker), then run in one step on the main thread.
Result<void> run_shortcut(App&, ViewId view, std::string const& action);

// The answer of tabs_action: the snapshot JSON followed by "confirm_close":null.
std::string tabs_action_result_json(TabsSnapshot const& snapshot);

// Main thread: an item id "desktop-<action>" starts run_menu_action as a task; others are ignored.
void on_menu_event(App&, std::string_view item_id);

// Worker: a menu action under the `action_lock`, run in one step on the main thread; failures are
// shown in a dialog.
void run_menu_action(App&, std::string action);

// The tab menu's reaction to the events: a chosen item goes to on_menu_event.
class TabMenuObserver final : public ViewObserver {
public:
    explicit TabMenuObserver(App& app) : m_app(app) {}
    void menu_item_chosen(std::string_view item_id) override;

private:
    App& m_app;
};

// The commands of the tab actions that pages ask for. Their caller checks run before these bodies
// (see the command table). Workers; each holds the `action_lock` of Tabs for its whole run, its
// one step on the main thread included.
// tabs_action, from the tab bar: the TabsActionResult, the snapshot after the action with
// "confirm_close":null.
Result<std::string> tabs_action(App&, ViewId caller, TabsActionArguments);
// tab_shortcut, from the web system's pages: null, "Atalho não autorizado", or the action's text.
Result<std::string> tab_shortcut(App&, ViewId caller, TabShortcutArguments);

} // namespace vrel
