#include "core/tab/tab_view.h"

#include "core/channel/command_arguments.h"
#include "core/config/identity.h"
#include "core/desktop_audio/audio_monitor.h"
#include "core/ground/diagnostic_line.h"
#include "core/ground/lock_order_check.h"
#include "core/ground/main_thread_step.h"
#include "core/ground/show_message.h"
#include "core/ground/states.h"
#include "core/tab/js/embedded_tab_scripts.h"
#include "core/tab/main_window.h"
#include "core/tab/tab_list.h"
#include "core/tab/workspace.h"
#include "core/update/update_check.h"
#include "core/util/url_reader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <mutex>

namespace vrel {

namespace {

// The statements that take the origin and the shortcut table shared with the tab bar (the comment
// at the top of the script names the tokens too).
constexpr std::string_view ORIGIN_PLACEHOLDER = "VREL_QUIVRA_ORIGIN_JSON;";
constexpr std::string_view SHORTCUTS_PLACEHOLDER = "VREL_TAB_SHORTCUTS;";
constexpr char JSON_NULL[] = "null";
// The path of START_PAGE_URL and RECOVERY_PAGE_URL.
constexpr std::string_view RECOVERY_PAGE_PATH = "/recovery.html";

constexpr auto SYSTEM_HANDLED_SCHEMES = std::to_array<std::string_view>({"tel", "http", "https", "mailto"});

void put_in_place(std::string& script, std::string_view placeholder, std::string_view text) {
    auto const at = script.find(placeholder);
    check(at != std::string::npos);
    script.replace(at, placeholder.size(), text);
}

std::string build_tab_init_script() {
    std::string script = tab_scripts::TAB_INIT_JS;
    put_in_place(script, ORIGIN_PLACEHOLDER, nlohmann::json(std::string(QUIVRA_ORIGIN)).dump() + ";");
    put_in_place(script, SHORTCUTS_PLACEHOLDER, tab_scripts::SHORTCUTS_JS);
    return script;
}

bool is_http_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

// The system's handler starts another program: only for the top frame's own navigation or on a
// person's click or key, never for a frame that sends itself there from a script or a timer.
bool may_reach_system(NavigationSource source) { return source.top_frame || source.user_gesture; }

void open_with_system(App& app, std::string_view url, char const* failure_text) {
    app.system().open_with_system(std::string(url), [&app, failure_text](Result<void> opened) {
        if (!opened)
            show_message(app, failure_text, MessageKind::Error);
    });
}

void publish_or_report(App& app) {
    if (auto published = publish_tabs(app); !published)
        write_diagnostic_line(published.error().text);
}

void show_recovery_page(App& app, ViewId view) {
    if (!app.views().navigate(view, RECOVERY_PAGE_URL))
        write_diagnostic_line(RECOVERY_UNAVAILABLE);
}

} // namespace

std::string const& tab_init_script() {
    static std::string const script = build_tab_init_script();
    return script;
}

ChildViewOptions first_tab_view_options(App& app) {
    ChildViewOptions options;
    options.view = ViewId::Tab;
    options.url = START_PAGE_URL;
    options.data_directory = desktop_state(app).web_view_data_directory();
    options.initialization_script = tab_init_script();
    return options;
}

Result<std::string> quivra_address(UrlReader const& urls) {
    auto address = urls.normalize_absolute_url(QUIVRA_ORIGIN);
    if (!address)
        return fail(ADDRESS_INVALID);
    return *address;
}

bool is_recovery_page(UrlReader const& urls, std::string_view url) {
    return urls.is_local_origin(url) && urls.path(url) == RECOVERY_PAGE_PATH;
}

bool is_recovery_page_in_failure_form(UrlReader const& urls, std::string_view url) {
    if (!urls.is_local_origin(url))
        return false;
    auto query = urls.query(url);
    return query && query->find("recovery=1") != std::string::npos;
}

Result<void> create_first_tab(App& app, std::string address) {
    lock_order::assert_main_thread();
    // These two cases have texts of their own, which the creation's failure would not give.
    if (app.views().exists(ViewId::Tab))
        return fail(TAB_ALREADY_OPEN);
    if (!app.window().is_open())
        return fail(WINDOW_UNAVAILABLE);
    {
        auto state = tabs_state(app).tab_state.lock();
        state->tabs.push_back(TabRecord{FIRST_TAB_LABEL, FIRST_TAB_TITLE, true, 0});
    }
    if (!app.views().create_child_view(first_tab_view_options(app))) {
        auto state = tabs_state(app).tab_state.lock();
        remove_first_tab_entry(state->tabs);
        return fail(TAB_CREATE_FAILED);
    }
    // A tab without its monitor stays on the start page: the web system's calls need it.
    TRY(start_audio_monitor(app, ViewId::Tab));
    TRY(activate_tab(app, FIRST_TAB_LABEL));
    return navigate_tab_to_quivra(app, ViewId::Tab, std::move(address));
}

Result<void> navigate_tab_to_quivra(App& app, ViewId view, std::string address) {
    lock_order::assert_main_thread();
    std::uint64_t generation = 0;
    {
        auto state = tabs_state(app).tab_state.lock();
        auto* record = find_record(*state, view);
        if (!record)
            return fail(TAB_NOT_FOUND);
        generation = ++record->generation;
        record->loading = true;
    }
    if (!app.views().navigate(view, std::move(address)))
        return fail(QUIVRA_OPEN_FAILED);
    TRY(publish_tabs(app));
    start_tab_load_watchdog(app, view, generation);
    return {};
}

void start_tab_load_watchdog(App& app, ViewId view, std::uint64_t generation) {
    app.runtime().spawn_after(TAB_LOAD_WATCHDOG_DELAY, [&app, view, generation] {
        // Nothing waits for it; a loop that has ended has no tab to recover.
        (void)app.window().run_on_main([&app, view, generation] { recover_stalled_tab(app, view, generation); });
    });
}

void recover_stalled_tab(App& app, ViewId view, std::uint64_t generation) {
    lock_order::assert_main_thread();
    // A view gone with the window has nothing left to recover: the watchdog just ends.
    if (!app.views().exists(view))
        return;
    // Only for the navigation it was started for, and only while that one has not loaded.
    if (is_tab_loading(app, view, generation))
        show_recovery_page(app, view);
}

std::optional<ViewId> tab_record_view(App& app, std::string_view id) {
    auto const view = record_view(id);
    if (!view || !app.views().exists(*view))
        return std::nullopt;
    return view;
}

Result<void> activate_tab(App& app, std::string const& id) {
    lock_order::assert_main_thread();
    auto const snapshot = TRY(snapshot_tabs(app));
    if (std::ranges::none_of(snapshot.tabs, [&](TabRecord const& tab) { return tab.id == id; }))
        return fail(TAB_NOT_FOUND);
    auto& views = app.views();
    auto const view = tab_record_view(app, id);
    if (!view)
        return fail(TAB_VIEW_UNAVAILABLE);
    if (!views.show(*view))
        return fail(TAB_SHOW_FAILED);
    if (snapshot.active != id)
        if (auto const previous = tab_record_view(app, snapshot.active); previous && !views.hide(*previous))
            return fail(TAB_HIDE_FAILED);
    {
        auto state = tabs_state(app).tab_state.lock();
        state->active = id;
    }
    if (!views.focus(*view))
        return fail(TAB_FOCUS_FAILED);
    TRY(publish_tabs(app));
    return {};
}

NavigationDecision tab_navigation_decision(App& app, std::string_view url, NavigationSource source) {
    lock_order::assert_main_thread();
    auto const& urls = app.urls();
    if (is_recovery_page(urls, url) || is_quivra_origin(urls, url))
        return NavigationDecision::Allow;
    auto const scheme = urls.scheme(url);
    if (std::ranges::find(SYSTEM_HANDLED_SCHEMES, scheme) != SYSTEM_HANDLED_SCHEMES.end() && may_reach_system(source))
        open_with_system(app, url, LINK_OPEN_IN_BROWSER_FAILED);
    return NavigationDecision::Refuse;
}

void open_link_as_tab(App& app, std::string url) {
    lock_order::assert_main_thread();
    if (auto sent = send_workspace_action(app, "new", std::nullopt, std::move(url)); !sent)
        show_message(app, sent.error().text, MessageKind::Error);
}

void TabViewObserver::new_window_requested(ViewId view, std::string_view url) {
    if (!is_tab_view(view))
        return;
    auto const& urls = m_app.urls();
    auto const scheme = urls.scheme(url);
    if (is_quivra_origin(urls, url) && (scheme == "https" || scheme == "blob")) {
        open_link_as_tab(m_app, std::string(url));
        return;
    }
    if (is_http_scheme(scheme))
        open_with_system(m_app, url, LINK_OPEN_FAILED);
}

void TabViewObserver::title_changed(ViewId view, std::string_view title) {
    // While the page holds the list its titles come through workspace_sync.
    if (!is_tab_view(view) || holds_tab_list(m_app, view))
        return;
    if (auto retitled = set_tab_title(m_app, view, title); !retitled)
        write_diagnostic_line(retitled.error().text);
}

void TabViewObserver::load_changed(ViewId view, LoadEvent event, std::string_view url, std::uint64_t) {
    if (!is_tab_view(view) || event != LoadEvent::Finished)
        return;
    auto const& urls = m_app.urls();
    if (urls.scheme(url) != "blob" && !is_recovery_page_in_failure_form(urls, url))
        return;
    mark_tab_loaded(m_app, view);
    publish_or_report(m_app);
}

void TabViewObserver::web_process_ended(ViewId view) {
    if (view == ViewId::Tab)
        show_recovery_page(m_app, view);
}

Result<std::string> open_quivra(App& app, ViewId caller, NoArguments) {
    auto address = TRY(quivra_address(app.urls()));
    TRY(run_on_main_thread(app, [&] { return navigate_tab_to_quivra(app, caller, std::move(address)); }));
    return JSON_NULL;
}

Result<std::string> tab_title(App& app, ViewId caller, TabTitleArguments arguments) {
    TRY(run_on_main_thread(app, [&] { return set_tab_title(app, caller, arguments.title); }));
    return JSON_NULL;
}

Result<std::string> tab_open_link(App& app, ViewId, TabOpenLinkArguments arguments) {
    std::scoped_lock action(tabs_state(app).action_lock);
    auto const& urls = app.urls();
    auto address = urls.normalize_absolute_url(arguments.url);
    if (!address)
        return fail(ADDRESS_INVALID);
    if (urls.scheme(*address) != "https" || !is_quivra_origin(urls, *address))
        return fail(ADDRESS_NOT_AUTHORIZED);
    TRY(run_on_main_thread(app, [&] { return send_workspace_action(app, "new", std::nullopt, std::move(*address)); }));
    return JSON_NULL;
}

Result<std::string> desktop_ready(App& app, ViewId caller, NoArguments) {
    // The workspace page keeps no record of its own view while it holds the list. Once its lease
    // was given back (its page was lost), the page a retry loads has the tab's record again: its
    // readiness must end the load, or the watchdog would replace it with the failure page.
    TRY(run_on_main_thread(app, [&]() -> Result<void> {
        if (holds_tab_list(app, caller))
            return {};
        if (!mark_tab_loaded(app, caller))
            return fail(TAB_NOT_FOUND);
        TRY(publish_tabs(app));
        return {};
    }));
    auto& desktop = desktop_state(app);
    desktop.ready = true;
    // Only the exchange that finds it false schedules: one delayed check per process.
    if (!desktop.update_check_scheduled.exchange(true))
        schedule_delayed_update_check(app);
    return std::string(JSON_NULL);
}

} // namespace vrel
