/*
 * Handles the tab web views' events on the main thread. Navigation and new-window requests are
 * sorted into loading in the tab, handing to the system's handler, or refusing. Title, load,
 * commit and crash events update the tab list or release the workspace. Each change to the list is
 * made under tab_state, which is dropped before the list is published; a failed publish only
 * writes a diagnostic line. Work that may wait goes to a runtime task.
 */
#include "core/app/tab_events.h"

#include "core/app/diagnostic_line.h"
#include "core/app/show_message.h"
#include "core/app/states.h"
#include "core/app/tab_view.h"
#include "core/app/unicode_text.h"
#include "core/app/workspace_lease.h"
#include "core/util/origin.h"
#include "core/util/url.h"

#include <algorithm>
#include <array>

namespace vrel {

namespace {

constexpr auto SYSTEM_HANDLED_SCHEMES = std::to_array<std::string_view>({"tel", "http", "https", "mailto"});

bool is_http_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

// The system's handler starts another program: only for the top frame's own navigation or on a
// person's click or key, never for a frame that sends itself there from a script or a timer.
bool may_reach_system(NavigationSource source) { return source.top_frame || source.user_gesture; }

void open_with_system(App& app, std::string_view url, char const* failure_text) {
    // The callback runs after this function has returned. failure_text is one of the constant
    // strings, so it is still valid then.
    app.host().open_with_system(std::string(url), [&app, failure_text](Result<void> opened) {
        if (!opened)
            show_message(app, failure_text, MessageKind::Error);
    });
}

void publish_or_report(App& app) {
    if (auto published = publish_tabs(app); !published)
        write_diagnostic_line(published.error().text);
}

bool is_owner(App& app, std::string_view label) {
    // A label that names no view is never the owner.
    auto const view = view_from_label(label);
    return view && holds_tab_list(app, *view);
}

void clear_loading(App& app, std::string_view label) {
    {
        auto state = tabs_state(app).tab_state.lock();
        auto found = std::ranges::find(state->tabs, label, &TabRecord::id);
        // A record that is already gone is skipped, but the list is still published.
        if (found != state->tabs.end())
            found->loading = false;
    }
    publish_or_report(app);
}

bool is_recovery_page_in_failure_form(std::string_view url) {
    if (!is_local_origin(url))
        return false;
    auto query = url_query(url);
    return query && query->find("recovery=1") != std::string::npos;
}

} // namespace

NavigationDecision on_tab_navigation(App& app, std::string_view url, NavigationSource source) {
    if (is_local_origin(url) || is_quivra_origin(url))
        return NavigationDecision::Allow;
    auto const scheme = url_scheme(url);
    // Example: a mailto link followed by a subframe's script without a click matches a listed
    // scheme but fails may_reach_system. Nothing opens, and the navigation is refused.
    if (std::ranges::find(SYSTEM_HANDLED_SCHEMES, scheme) != SYSTEM_HANDLED_SCHEMES.end() && may_reach_system(source))
        open_with_system(app, url, LINK_OPEN_IN_BROWSER_FAILED);
    return NavigationDecision::Refuse;
}

void on_tab_new_window(App& app, std::string_view url) {
    auto const scheme = url_scheme(url);
    if (is_quivra_origin(url) && (scheme == "https" || scheme == "blob")) {
        // The URL is copied because the view does not outlive this handler. The task runs on a
        // worker because the main-thread handler must not wait for the workspace page.
        app.runtime().spawn([&app, url = std::string(url)]() mutable { open_link_as_tab(app, std::move(url)); });
        return;
    }
    if (is_http_scheme(scheme))
        open_with_system(app, url, LINK_OPEN_FAILED);
}

void open_link_as_tab(App& app, std::string url) {
    if (auto sent = send_workspace_action(app, "new", std::nullopt, std::move(url)); !sent)
        show_message(app, sent.error().text, MessageKind::Error);
}

void on_tab_title_changed(App& app, std::string_view label, std::string_view title) {
    // While the page holds the list its titles come through workspace_sync.
    if (is_owner(app, label))
        return;
    {
        auto state = tabs_state(app).tab_state.lock();
        auto found = std::ranges::find(state->tabs, label, &TabRecord::id);
        if (found != state->tabs.end())
            found->title = first_characters(title, TAB_TITLE_MAX_CHARS);
    }
    publish_or_report(app);
}

void on_tab_page_load(App& app, std::string_view label, std::string_view url, LoadEvent event) {
    if (event != LoadEvent::Finished)
        return;
    if (url_scheme(url) == "blob" || is_recovery_page_in_failure_form(url))
        clear_loading(app, label);
}

void on_tab_document_committed(App& app, std::string_view label, std::string_view url) {
    if (!is_quivra_origin(url) && is_owner(app, label))
        release_lost_workspace(app);
}

void on_tab_process_ended(App& app, std::string_view label) {
    if (is_owner(app, label))
        release_lost_workspace(app);
    // Only the first tab is sent to the recovery page; other labels only lose the workspace if
    // they held it.
    if (label == FIRST_TAB_LABEL && !app.host().navigate_view(label, RECOVERY_PAGE_URL))
        write_diagnostic_line(RECOVERY_UNAVAILABLE);
}

} // namespace vrel
