#include "core/tab/tab_actions.h"

#include "core/app/command_arguments.h"
#include "core/app/lock_order_check.h"
#include "core/app/main_thread_step.h"
#include "core/app/show_message.h"
#include "core/app/states.h"
#include "core/tab/main_window.h"
#include "core/tab/tab_view.h"
#include "core/update/update_check.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace vrel {

namespace {

// The actions that belong to the workspace page while it is connected.
constexpr auto FORWARDED_ACTIONS = std::to_array<std::string_view>(
    {"new", "next", "previous", "back", "forward", "reload", "home", "quit", "close", "activate"});
constexpr auto SHORTCUT_ACTIONS =
    std::to_array<std::string_view>({"new", "next", "previous", "back", "forward", "reload", "close", "fullscreen"});
constexpr auto MENU_ACTIONS =
    std::to_array<std::string_view>({"back", "forward", "reload", "home", "fullscreen", "update"});

template <std::size_t N> bool is_one_of(std::array<std::string_view, N> const& names, std::string_view name) {
    return std::ranges::find(names, name) != names.end();
}

// The actions the desktop carries out itself, on the main window, once the target view exists.
Result<void> run_local_action(App& app, std::string_view action) {
    auto const owner = workspace_owner(app);
    auto const target = owner ? std::string(view_label(*owner)) : TRY(active_tab(app));
    if (!tab_record_view(app, target))
        return fail(TAB_VIEW_UNAVAILABLE);
    if (action == "minimize")
        return minimize_main_window(app);
    if (action == "maximize")
        return toggle_maximized(app);
    if (action == "fullscreen")
        return toggle_fullscreen(app);
    if (action == "update") {
        start_update_check(app, UpdateMode::Visible);
        return {};
    }
    return fail(ACTION_UNKNOWN);
}

Result<void> start_first_tab(App& app) {
    auto const snapshot = TRY(snapshot_tabs(app));
    if (!snapshot.tabs.empty())
        return fail(WINDOW_ALREADY_STARTED);
    auto address = TRY(quivra_address());
    return create_first_tab(app, std::move(address));
}

Result<void> route_bar_action(App& app, std::string const& action, std::optional<std::string> const& id) {
    bool const connected = workspace_state(app).connected.load();
    if (connected && is_one_of(FORWARDED_ACTIONS, action))
        return send_workspace_action(app, action, id);
    if (action == "start")
        return start_first_tab(app);
    // Nobody would answer a "quit" before the web system connects: the bar's close button then
    // closes the window, as "close" does.
    if (!connected && (action == "close" || action == "quit"))
        return close_main_window(app);
    if (!connected && action == "activate") {
        if (!id)
            return fail(TAB_ID_MISSING);
        return activate_tab(app, *id);
    }
    return run_tab_action(app, action);
}

} // namespace

Result<void> run_tab_action(App& app, std::string_view action) {
    lock_order::assert_main_thread();
    if (action == "menu")
        return pop_up_tab_menu(app);
    if (is_one_of(FORWARDED_ACTIONS, action) && action != "activate")
        return send_workspace_action(app, action);
    return run_local_action(app, action);
}

Result<TabsSnapshot> run_bar_action(App& app, std::string const& action, std::optional<std::string> const& id) {
    std::scoped_lock lock(tabs_state(app).action_lock);
    return run_on_main_thread(app, [&]() -> Result<TabsSnapshot> {
        TRY(route_bar_action(app, action, id));
        return snapshot_tabs(app);
    });
}

Result<void> run_shortcut(App& app, std::string_view label, std::string const& action) {
    std::scoped_lock lock(tabs_state(app).action_lock);
    if (!is_workspace_owner(app, label)) {
        if (TRY(active_tab(app)) != label)
            return fail(SHORTCUT_NOT_AUTHORIZED);
    }
    if (!is_one_of(SHORTCUT_ACTIONS, action))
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
    if (!item_id.starts_with(prefix))
        return;
    app.runtime().spawn([&app, action = std::string(item_id.substr(prefix.size()))]() mutable {
        run_menu_action(app, std::move(action));
    });
}

void run_menu_action(App& app, std::string action) {
    if (!is_one_of(MENU_ACTIONS, action))
        return show_message(app, ACTION_UNKNOWN, MessageKind::Error);
    Result<void> result;
    {
        std::scoped_lock lock(tabs_state(app).action_lock);
        result = run_on_main_thread(app, [&] { return run_tab_action(app, action); });
    }
    if (!result)
        show_message(app, result.error().text, MessageKind::Error);
}

void TabMenuObserver::menu_item_chosen(std::string_view item_id) { on_menu_event(m_app, item_id); }

Result<std::string> tabs_action(App& app, std::string_view, TabsActionArguments arguments) {
    auto const snapshot = TRY(run_bar_action(app, arguments.action, arguments.id));
    return tabs_action_result_json(snapshot);
}

Result<std::string> tab_shortcut(App& app, std::string_view label, TabShortcutArguments arguments) {
    TRY(run_shortcut(app, label, arguments.action));
    return std::string("null");
}

} // namespace vrel
