/*
 * Routes every tab action, from the tab bar, a page shortcut or a menu item, through one table and
 * run_tab_action. Each worker entry point takes the action_lock of Tabs and then runs its whole
 * work in one run_on_main_thread step, so whole actions are serialised and the main thread never
 * waits on that lock. A bar action is forwarded to the workspace page while connected; otherwise
 * it falls to its on_bar handler, then to run_tab_action. Shortcuts are checked against the
 * calling view and the key column first. Menu item ids arrive through TabMenuObserver and run as a
 * spawned task.
 */
#include "core/tab/tab_actions.h"

#include "core/channel/command_arguments.h"
#include "core/ground/lock_order_check.h"
#include "core/ground/main_thread_step.h"
#include "core/ground/show_message.h"
#include "core/ground/states.h"
#include "core/tab/main_window.h"
#include "core/tab/tab_list.h"
#include "core/tab/tab_view.h"
#include "core/tab/workspace.h"
#include "core/update/update_check.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace vrel {

namespace {

Result<void> start_visible_update_check(App& app) {
    // The result of start_update_check is not inspected, so this action always reports success.
    start_update_check(app, UpdateMode::Visible);
    return {};
}

Result<void> start_first_tab(App& app, std::optional<std::string> const&) {
    auto const snapshot = TRY(snapshot_tabs(app));
    // "start" only works on an empty list: once any record exists, "tab-0" included, it fails with
    // WINDOW_ALREADY_STARTED.
    if (!snapshot.tabs.empty())
        return fail(WINDOW_ALREADY_STARTED);
    // A failure to get the address returns before any tab is created.
    auto address = TRY(quivra_address(app.urls()));
    return create_first_tab(app, std::move(address));
}

// Nobody would answer a "quit" before the web system connects: the bar's close button then closes
// the window, as "close" does.
Result<void> close_from_bar(App& app, std::optional<std::string> const&) { return close_main_window(app); }

Result<void> activate_from_bar(App& app, std::optional<std::string> const& id) {
    // The bar's "activate" needs the tab id; without it the call fails TAB_ID_MISSING.
    if (!id)
        return fail(TAB_ID_MISSING);
    return activate_tab(app, *id);
}

using enum TabActionRoute;

// Every tab action, once. Those with a menu text are the tab menu's items, in this order; those
// with a key are the shortcuts, whose keys the pages' own table repeats.
constexpr auto TAB_ACTIONS = std::to_array<TabAction>({
    {"new", Forwarded, nullptr, nullptr, "Ctrl+T", ""},
    {"next", Forwarded, nullptr, nullptr, "Ctrl+Tab", ""},
    {"previous", Forwarded, nullptr, nullptr, "Ctrl+Shift+Tab", ""},
    {"back", Forwarded, nullptr, nullptr, "Alt+Left", "Voltar"},
    {"forward", Forwarded, nullptr, nullptr, "Alt+Right", "Avançar"},
    {"reload", Forwarded, nullptr, nullptr, "Ctrl+R", "Atualizar aba"},
    {"home", Forwarded, nullptr, nullptr, "", "Início"},
    {"quit", Forwarded, nullptr, close_from_bar, "", ""},
    {"close", Forwarded, nullptr, close_from_bar, "Ctrl+W", ""},
    {"activate", ForwardedFromBar, nullptr, activate_from_bar, "", ""},
    {"start", BarOnly, nullptr, start_first_tab, "", ""},
    {"menu", Menu, pop_up_tab_menu, nullptr, "", ""},
    {"minimize", Local, minimize_main_window, nullptr, "", ""},
    {"maximize", Local, toggle_maximized, nullptr, "", ""},
    {"fullscreen", Local, toggle_fullscreen, nullptr, "F11", "Tela cheia"},
    {"update", Local, start_visible_update_check, nullptr, "", "Verificar atualização…"},
});

// The action named `name` exactly, or null.
TabAction const* find_tab_action(std::string_view name) {
    // Exact match on the name. Each name appears once in the table, so the first match is the only
    // one.
    auto const found = std::ranges::find(TAB_ACTIONS, name, &TabAction::name);
    return found == TAB_ACTIONS.end() ? nullptr : &*found;
}

// The actions the desktop carries out itself, on the main window, once the target view exists;
// any other name is unknown, but only after that.
Result<void> run_local_action(App& app, TabAction const* action) {
    auto const owner = workspace_owner(app);
    // The target is the workspace owner's view if there is one, else the active tab's id. A failed
    // active_tab read is returned through TRY.
    auto const target = owner ? std::string(view_record_id(*owner)) : TRY(active_tab(app));
    if (!tab_record_view(app, target))
        return fail(TAB_VIEW_UNAVAILABLE);
    // Reached by a null action (a name not in the table) and by routes other than Local, such as
    // BarOnly "start" or ForwardedFromBar "activate"; both fail ACTION_UNKNOWN.
    if (action == nullptr || action->route != Local)
        return fail(ACTION_UNKNOWN);
    return action->run(app);
}

bool forwarded_from_bar(TabAction const& action) {
    // Both routes forward from the bar. Only Forwarded is also forwarded from shortcuts and the
    // menu, in run_tab_action.
    return action.route == Forwarded || action.route == ForwardedFromBar;
}

Result<void> route_bar_action(App& app, std::string const& name, std::optional<std::string> const& id) {
    auto const* action = find_tab_action(name);
    // A name missing from the table goes to run_tab_action, which ends in ACTION_UNKNOWN once a
    // target view exists.
    if (action == nullptr)
        return run_tab_action(app, name);
    // While connected, a forwarded bar action carries the bar's tab id, e.g. "activate" with the
    // chosen tab.
    if (forwarded_from_bar(*action) && workspace_state(app).connected.load())
        return send_workspace_action(app, name, id);
    // Not forwarded: "quit" and "close" close the window, "activate" activates locally, "start"
    // creates the first tab.
    if (action->on_bar != nullptr)
        return action->on_bar(app, id);
    // Entries without on_bar fall through here. For example, "minimize" runs locally, while "new"
    // while not connected still goes to send_workspace_action through its Forwarded route.
    return run_tab_action(app, name);
}

} // namespace

std::span<TabAction const> tab_actions() { return TAB_ACTIONS; }

Result<void> run_tab_action(App& app, std::string_view name) {
    lock_order::assert_main_thread();
    auto const* action = find_tab_action(name);
    // Menu is handled before Local because it needs no target view.
    if (action != nullptr && action->route == Menu)
        return action->run(app);
    if (action != nullptr && action->route == Forwarded)
        return send_workspace_action(app, name);
    return run_local_action(app, action);
}

Result<TabsSnapshot> run_bar_action(App& app, std::string const& action, std::optional<std::string> const& id) {
    // The lock is taken on the worker before the step, so the snapshot in the same step reflects
    // this action and no later one.
    std::scoped_lock lock(tabs_state(app).action_lock);
    return run_on_main_thread(app, [&]() -> Result<TabsSnapshot> {
        TRY(route_bar_action(app, action, id));
        return snapshot_tabs(app);
    });
}

Result<void> run_shortcut(App& app, ViewId view, std::string const& action) {
    std::scoped_lock lock(tabs_state(app).action_lock);
    // A view that is not the workspace owner may send shortcuts only while it is the active tab,
    // compared by record id.
    if (!is_workspace_owner(app, view)) {
        if (TRY(active_tab(app)) != view_record_id(view))
            return fail(SHORTCUT_NOT_AUTHORIZED);
    }
    // Only the actions that the pages have a key for.
    if (auto const* shortcut = find_tab_action(action); shortcut == nullptr || shortcut->key.empty())
        return fail(SHORTCUT_NOT_AUTHORIZED);
    return run_on_main_thread(app, [&] { return run_tab_action(app, action); });
}

std::string tabs_action_result_json(TabsSnapshot const& snapshot) {
    std::string json;
    // No action of this program asks the tab bar for a close confirmation.
    write_tabs_snapshot(snapshot, json, "\"confirm_close\":null");
    return json;
}

void on_menu_event(App& app, std::string_view item_id) {
    lock_order::assert_main_thread();
    std::string_view const prefix = MENU_ITEM_PREFIX;
    // Ids without the prefix belong to other menus and are ignored.
    if (!item_id.starts_with(prefix))
        return;
    // Spawned because run_menu_action takes action_lock and waits for a main-thread step, which
    // cannot be done from the main thread itself. The name is captured as an owned string, so the
    // task does not depend on item_id's storage.
    app.runtime().spawn([&app, action = std::string(item_id.substr(prefix.size()))]() mutable {
        run_menu_action(app, std::move(action));
    });
}

void run_menu_action(App& app, std::string action) {
    // Only names with a menu text run here. A shortcut-only name such as "new" is shown as
    // ACTION_UNKNOWN instead of run.
    if (auto const* item = find_tab_action(action); item == nullptr || item->menu_text.empty())
        return show_message(app, ACTION_UNKNOWN, MessageKind::Error);
    Result<void> result;
    {
        // The lock is scoped to this block, so the error dialog below is shown without holding
        // action_lock.
        std::scoped_lock lock(tabs_state(app).action_lock);
        result = run_on_main_thread(app, [&] { return run_tab_action(app, action); });
    }
    if (!result)
        show_message(app, result.error().text, MessageKind::Error);
}

void TabMenuObserver::menu_item_chosen(std::string_view item_id) { on_menu_event(m_app, item_id); }

Result<std::string> tabs_action(App& app, ViewId, TabsActionArguments arguments) {
    auto const snapshot = TRY(run_bar_action(app, arguments.action, arguments.id));
    return tabs_action_result_json(snapshot);
}

Result<std::string> tab_shortcut(App& app, ViewId caller, TabShortcutArguments arguments) {
    TRY(run_shortcut(app, caller, arguments.action));
    // Success answers the JSON literal null.
    return std::string("null");
}

} // namespace vrel
