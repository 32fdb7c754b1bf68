#include "core/tab/main_window.h"

#include "core/app/show_message.h"
#include "core/app/states.h"

#include <vector>

namespace vrel {

Result<void> close_main_window(App& app) {
    if (!app.host().has_view(MAIN_LABEL))
        return fail(WINDOW_UNAVAILABLE);
    if (!app.host().close_window(MAIN_LABEL))
        return fail(WINDOW_CLOSE_FAILED);
    return {};
}

CloseDecision main_window_close_decision(App& app) {
    auto& workspace = workspace_state(app);
    if (!workspace.connected.load() || workspace.exit.load())
        return CloseDecision::Close;
    // The web system decides: it may ask workspace_confirm_close and ends with workspace_exit.
    if (auto sent = send_workspace_action(app, "quit"); !sent)
        show_message(app, sent.error().text, MessageKind::Error);
    return CloseDecision::Keep;
}

Result<void> minimize_main_window(App& app) {
    if (!app.host().minimize_window(MAIN_LABEL))
        return fail(MINIMIZE_FAILED);
    return {};
}

Result<void> toggle_maximized(App& app) {
    auto& host = app.host();
    auto maximized = host.window_maximized(MAIN_LABEL);
    if (!maximized)
        return fail(WINDOW_UNAVAILABLE);
    if (!host.set_window_maximized(MAIN_LABEL, !*maximized))
        return fail(MAXIMIZE_FAILED);
    return {};
}

Result<void> toggle_fullscreen(App& app) {
    auto& host = app.host();
    auto fullscreen = host.window_fullscreen(MAIN_LABEL);
    if (!fullscreen || !host.set_window_fullscreen(MAIN_LABEL, !*fullscreen))
        return fail(FULLSCREEN_UNAVAILABLE);
    return {};
}

std::vector<MenuItem> tab_menu_items() {
    return {
        MenuItem{"desktop-back", "Voltar", "Alt+Left"},
        MenuItem{"desktop-forward", "Avançar", "Alt+Right"},
        MenuItem{"desktop-reload", "Atualizar aba", "Ctrl+R"},
        MenuItem{"desktop-home", "Início", ""},
        MenuItem{"desktop-fullscreen", "Tela cheia", "F11"},
        MenuItem{"desktop-update", "Verificar atualização…", ""},
    };
}

Result<void> pop_up_tab_menu(App& app) {
    auto items = tab_menu_items();
    if (items.empty())
        return fail(MENU_UNAVAILABLE);
    if (!app.host().has_view(MAIN_LABEL))
        return fail(WINDOW_UNAVAILABLE);
    if (!app.host().popup_menu(MAIN_LABEL, std::move(items)))
        return fail(MENU_OPEN_FAILED);
    return {};
}

} // namespace vrel
