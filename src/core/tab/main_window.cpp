/*
 * Carries out the main window's close, its close rule, the minimize, maximize and full-screen
 * toggles and the tab menu. Each function asserts the main thread on entry and calls the window
 * seam directly, never waiting. The toggles read the window's current state and request its
 * opposite, so an unreadable state fails before anything changes. When the close rule keeps the
 * window, it forwards "quit" to the workspace page and shows any send failure itself, so its
 * caller only ever sees Keep. The menu items are built from tab_actions and follow that table's
 * order.
 */
#include "core/tab/main_window.h"

#include "core/ground/lock_order_check.h"
#include "core/ground/show_message.h"
#include "core/ground/states.h"
#include "core/tab/tab_actions.h"
#include "core/tab/tab_list.h"
#include "core/tab/workspace.h"

#include <string>
#include <vector>

namespace vrel {

Result<void> close_main_window(App& app) {
    lock_order::assert_main_thread();
    if (!app.window().is_open())
        return fail(WINDOW_UNAVAILABLE);
    if (!app.window().request_close())
        return fail(WINDOW_CLOSE_FAILED);
    return {};
}

CloseDecision main_window_close_decision(App& app) {
    lock_order::assert_main_thread();
    auto& workspace = workspace_state(app);
    // Closes when nothing would answer a "quit" (not connected) or when the web system already
    // decided (exit set). For example, connected=true and exit=false sends "quit" and keeps the
    // window.
    if (!workspace.connected.load() || workspace.exit.load())
        return CloseDecision::Close;
    // The web system decides: it may ask workspace_confirm_close and ends with workspace_exit.
    if (auto sent = send_workspace_action(app, "quit"); !sent)
        show_message(app, sent.error().text, MessageKind::Error);
    // Keep holds even when the send failed: the window then stays open and the error dialog is
    // shown.
    return CloseDecision::Keep;
}

Result<void> minimize_main_window(App& app) {
    lock_order::assert_main_thread();
    if (!app.window().minimize())
        return fail(MINIMIZE_FAILED);
    return {};
}

Result<void> toggle_maximized(App& app) {
    lock_order::assert_main_thread();
    auto& window = app.window();
    // An empty optional means the state cannot be read. That is reported as WINDOW_UNAVAILABLE,
    // unlike a failed set, which is MAXIMIZE_FAILED.
    auto maximized = window.maximized();
    if (!maximized)
        return fail(WINDOW_UNAVAILABLE);
    if (!window.set_maximized(!*maximized))
        return fail(MAXIMIZE_FAILED);
    return {};
}

Result<void> toggle_fullscreen(App& app) {
    lock_order::assert_main_thread();
    auto& window = app.window();
    auto fullscreen = window.fullscreen();
    // Both an unreadable state and a failed set give the same FULLSCREEN_UNAVAILABLE.
    if (!fullscreen || !window.set_fullscreen(!*fullscreen))
        return fail(FULLSCREEN_UNAVAILABLE);
    return {};
}

std::vector<MenuItem> tab_menu_items() {
    std::vector<MenuItem> items;
    // Actions with an empty menu text get no item. The id is the prefix plus the name, e.g.
    // "desktop-reload", which on_menu_event strips again.
    for (auto const& action : tab_actions())
        if (!action.menu_text.empty())
            items.push_back(MenuItem{std::string(MENU_ITEM_PREFIX).append(action.name), std::string(action.menu_text),
                                     std::string(action.key)});
    return items;
}

Result<void> pop_up_tab_menu(App& app) {
    lock_order::assert_main_thread();
    auto items = tab_menu_items();
    // Checked before the window, so an empty item list gives MENU_UNAVAILABLE even with no window
    // open.
    if (items.empty())
        return fail(MENU_UNAVAILABLE);
    if (!app.window().is_open())
        return fail(WINDOW_UNAVAILABLE);
    if (!app.window().pop_up_menu(std::move(items)))
        return fail(MENU_OPEN_FAILED);
    return {};
}

} // namespace vrel
