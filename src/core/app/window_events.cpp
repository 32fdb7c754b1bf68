/*
 * Handles the main window's close and relayout. A close is either let through or turned into a
 * "quit" action for the workspace page. A relayout gives every chosen tab view the bounds from
 * current_tab_view_bounds.
 */
#include "core/app/window_events.h"

#include "core/app/diagnostic_line.h"
#include "core/app/main_window.h"
#include "core/app/show_message.h"
#include "core/app/states.h"

#include <string>
#include <vector>

namespace vrel {

namespace {

Result<std::vector<std::string>> labels_to_lay_out(App& app) {
    // Once any page has connected, only the owner's view is sized, because the owner is never
    // cleared.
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
        // The first failing view stops the loop, and the views after it keep their old bounds.
        if (!host.set_view_bounds(label, bounds))
            return fail(TAB_RESIZE_FAILED);
    }
    return {};
}

} // namespace

CloseDecision on_main_window_close(App& app) {
    auto& workspace = workspace_state(app);
    // The close goes through when no list is connected or the page already called workspace_exit.
    // Both flags are read without a lock.
    if (!workspace.connected.load() || workspace.exit.load())
        return CloseDecision::Close;
    // The web system decides: it may ask workspace_confirm_close and ends with workspace_exit.
    if (auto sent = send_workspace_action(app, "quit"); !sent)
        show_message(app, sent.error().text, MessageKind::Error);
    return CloseDecision::Keep;
}

void relayout_tab_views(App& app) {
    if (auto laid_out = lay_out(app); !laid_out)
        write_diagnostic_line(laid_out.error().text);
}

} // namespace vrel
