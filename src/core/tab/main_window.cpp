#include "core/tab/main_window.h"

#include "core/app/diagnostic_line.h"
#include "core/app/show_message.h"
#include "core/app/states.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vrel {

namespace {

Result<std::vector<std::string>> labels_to_lay_out(App& app) {
    if (auto owner = workspace_owner(app))
        return std::vector<std::string>{std::string(view_label(*owner))};
    auto const snapshot = TRY(snapshot_tabs(app));
    std::vector<std::string> labels;
    for (auto const& tab : snapshot.tabs)
        labels.push_back(tab.id);
    return labels;
}

Result<void> lay_out(App& app) {
    auto& host = app.host();
    if (!host.has_view(MAIN_LABEL))
        return fail(WINDOW_UNAVAILABLE);
    auto const bounds = TRY(current_tab_view_bounds(app));
    auto const labels = TRY(labels_to_lay_out(app));
    for (auto const& label : labels) {
        // The web system's own tab ids have no view of their own.
        if (!host.has_view(label))
            continue;
        if (!host.set_view_bounds(label, bounds))
            return fail(TAB_RESIZE_FAILED);
    }
    return {};
}

} // namespace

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

ViewBounds tab_view_bounds(PhysicalSize size, double scale) {
    double const width = size.width / scale;
    double const height = std::max(size.height / scale - TAB_BAR_HEIGHT, 1.0);
    return ViewBounds{0, TAB_BAR_HEIGHT, static_cast<int>(std::lround(width)),
                      std::max(static_cast<int>(std::lround(height)), 1)};
}

Result<ViewBounds> current_tab_view_bounds(App& app) {
    auto size = app.host().window_inner_size(MAIN_LABEL);
    if (!size)
        return fail(WINDOW_SIZE_UNAVAILABLE);
    auto scale = app.host().window_scale_factor(MAIN_LABEL);
    if (!scale || !(*scale > 0))
        return fail(WINDOW_SCALE_UNAVAILABLE);
    return tab_view_bounds(*size, *scale);
}

void relayout_tab_views(App& app) {
    if (auto laid_out = lay_out(app); !laid_out)
        write_diagnostic_line(laid_out.error().text);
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

void MainWindowObserver::main_window_resized() { relayout_tab_views(m_app); }

} // namespace vrel
