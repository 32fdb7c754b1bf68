/*
 * Builds and drives the tab web views. The init script is assembled once, create_first_tab adds
 * the first tab's record, view, audio monitor and activation, and navigate_tab_to_quivra loads the
 * web system with a watchdog behind it. Each navigation bumps the record's generation and marks it
 * loading. The delayed watchdog acts only if that same navigation is still loading. tab_state is
 * held only in short blocks, never across a Host call.
 */
#include "core/app/tab_view.h"

#include "core/app/audio_monitor.h"
#include "core/app/diagnostic_line.h"
#include "core/app/js/embedded_tab_scripts.h"
#include "core/app/main_window.h"
#include "core/app/states.h"
#include "core/config/identity.h"
#include "core/util/url.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vrel {

namespace {

// The statements that take the origin and the shortcut table shared with the tab bar (the comment
// at the top of the script names the tokens too).
constexpr std::string_view ORIGIN_PLACEHOLDER = "VREL_QUIVRA_ORIGIN_JSON;";
constexpr std::string_view SHORTCUTS_PLACEHOLDER = "VREL_TAB_SHORTCUTS;";
constexpr char TAB_DATA_SUBDIRECTORY[] = "webview";

void put_in_place(std::string& script, std::string_view placeholder, std::string_view text) {
    auto const at = script.find(placeholder);
    // check demands that the placeholder be present; only its first occurrence is replaced.
    check(at != std::string::npos);
    script.replace(at, placeholder.size(), text);
}

std::string build_tab_init_script() {
    std::string script = tab_scripts::TAB_INIT_JS;
    // JSON encoding turns the origin into a quoted, escaped script string. The ";" is added back
    // because the placeholder included it.
    put_in_place(script, ORIGIN_PLACEHOLDER, nlohmann::json(std::string(QUIVRA_ORIGIN)).dump() + ";");
    put_in_place(script, SHORTCUTS_PLACEHOLDER, tab_scripts::SHORTCUTS_JS);
    return script;
}

TabRecord* find_record(TabsState& state, std::string_view id) {
    auto found = std::ranges::find(state.tabs, id, &TabRecord::id);
    // The pointer is valid only while the caller holds the lock and the vector is not changed.
    return found == state.tabs.end() ? nullptr : &*found;
}

// The watchdog acts only for the navigation it was started for, and only while it has not loaded.
bool needs_recovery(TabsSnapshot const& snapshot, std::string_view label, std::uint64_t generation) {
    return std::ranges::any_of(snapshot.tabs, [&](TabRecord const& tab) {
        return tab.id == label && tab.generation == generation && tab.loading;
    });
}

ChildViewOptions first_tab_options(App& app, ViewBounds bounds) {
    ChildViewOptions options;
    options.label = FIRST_TAB_LABEL;
    options.window_label = MAIN_LABEL;
    options.url = START_PAGE_URL;
    options.bounds = bounds;
    // Only in diagnostic mode do the tabs get their own data folder under the diagnostic
    // directory; otherwise the option is left unset.
    if (auto const& diagnostic_dir = desktop_state(app).diagnostic_dir)
        options.data_directory = *diagnostic_dir / TAB_DATA_SUBDIRECTORY;
    options.initialization_script = tab_init_script();
    return options;
}

} // namespace

std::string const& tab_init_script() {
    // Built on the first call; the local static's initialization is thread-safe, and every caller
    // gets the same string.
    static std::string const script = build_tab_init_script();
    return script;
}

Result<std::string> quivra_address() {
    auto address = normalize_absolute_url(QUIVRA_ORIGIN);
    if (!address)
        return fail(ADDRESS_INVALID);
    return *address;
}

Result<void> create_first_tab(App& app, std::string address) {
    auto& host = app.host();
    if (host.has_view(FIRST_TAB_LABEL))
        return fail(TAB_ALREADY_OPEN);
    if (!host.has_view(MAIN_LABEL))
        return fail(WINDOW_UNAVAILABLE);
    // Bounds are read before the record is added, so a failure here leaves the tab list untouched.
    auto const bounds = TRY(current_tab_view_bounds(app));
    auto options = first_tab_options(app, bounds);
    {
        auto state = tabs_state(app).tab_state.lock();
        state->tabs.push_back(TabRecord{FIRST_TAB_LABEL, FIRST_TAB_TITLE, true, 0});
    }
    if (!host.create_child_view(std::move(options))) {
        auto state = tabs_state(app).tab_state.lock();
        // The record pushed above is removed again, so the list does not name a view that was
        // never made.
        remove_first_tab_entry(state->tabs);
        return fail(TAB_CREATE_FAILED);
    }
    // A tab without its monitor stays on the start page: the web system's calls need it.
    TRY(start_audio_monitor(app, ViewId::Tab));
    TRY(activate_tab(app, FIRST_TAB_LABEL));
    return navigate_tab_to_quivra(app, FIRST_TAB_LABEL, std::move(address));
}

Result<void> navigate_tab_to_quivra(App& app, std::string const& label, std::string address) {
    std::uint64_t generation = 0;
    {
        auto state = tabs_state(app).tab_state.lock();
        auto* record = find_record(*state, label);
        if (!record)
            return fail(TAB_NOT_FOUND);
        // Example: generation 3 becomes 4, so a watchdog started for 3 later finds 4 and does
        // nothing.
        generation = ++record->generation;
        record->loading = true;
    }
    if (!app.host().navigate_view(label, std::move(address)))
        return fail(QUIVRA_OPEN_FAILED);
    TRY(publish_tabs(app));
    // The watchdog starts only after the navigation and the publish have succeeded.
    start_tab_load_watchdog(app, label, generation);
    return {};
}

void start_tab_load_watchdog(App& app, std::string label, std::uint64_t generation) {
    app.runtime().spawn_after(TAB_LOAD_WATCHDOG_DELAY, [&app, label = std::move(label), generation] {
        recover_stalled_tab(app, label, generation);
    });
}

void recover_stalled_tab(App& app, std::string const& label, std::uint64_t generation) {
    auto snapshot = snapshot_tabs(app);
    // Nothing happens when the snapshot fails, when the tab has finished loading or navigated
    // again, or when its view is gone.
    if (!snapshot || !needs_recovery(*snapshot, label, generation) || !app.host().has_view(label))
        return;
    if (!app.host().navigate_view(label, RECOVERY_PAGE_URL))
        write_diagnostic_line(RECOVERY_UNAVAILABLE);
}

Result<void> activate_tab(App& app, std::string const& id) {
    auto const snapshot = TRY(snapshot_tabs(app));
    if (std::ranges::none_of(snapshot.tabs, [&](TabRecord const& tab) { return tab.id == id; }))
        return fail(TAB_NOT_FOUND);
    auto& host = app.host();
    if (!host.has_view(id))
        return fail(TAB_VIEW_UNAVAILABLE);
    if (!host.show_view(id))
        return fail(TAB_SHOW_FAILED);
    // The previous view is hidden only when it differs from the new one, is not empty and still
    // exists. The new view is already shown by then.
    if (snapshot.active != id && !snapshot.active.empty() && host.has_view(snapshot.active) &&
        !host.hide_view(snapshot.active))
        return fail(TAB_HIDE_FAILED);
    {
        auto state = tabs_state(app).tab_state.lock();
        // active changes only after the show and hide succeeded, so a failure above leaves it as
        // it was.
        state->active = id;
    }
    if (!host.focus_view(id))
        return fail(TAB_FOCUS_FAILED);
    TRY(publish_tabs(app));
    return {};
}

} // namespace vrel
