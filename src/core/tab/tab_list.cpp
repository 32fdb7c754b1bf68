/*
 * Keeps the tab list in the tab_state of Tabs and turns it into the JSON the tab bar reads. Each
 * access locks tab_state for one short section: reads copy out what they need, and changes edit
 * records found by id. The main-thread changes then call publish_tabs, which raises the revision,
 * writes the text and emits it after releasing the lock. View ids and record ids are converted
 * only through view_record_id and record_view.
 */
#include "core/tab/tab_list.h"

#include "core/channel/command_arguments.h"
#include "core/ground/lock_order_check.h"
#include "core/ground/states.h"
#include "core/ground/unicode_text.h"
#include "core/util/json_string.h"

#include <algorithm>

namespace vrel {

Result<TabsSnapshot> snapshot_tabs(App& app) {
    auto state = tabs_state(app).tab_state.lock();
    // Copies the whole state with all its records; active_tab and has_tab_record avoid that copy.
    return *state;
}

std::string_view view_record_id(ViewId view) { return view_label(view); }

std::optional<ViewId> record_view(std::string_view id) { return view_from_label(id); }

TabRecord* find_record(TabsState& state, std::string_view id) {
    // Returns the first record with this id; a later duplicate is never found.
    auto found = std::ranges::find(state.tabs, id, &TabRecord::id);
    return found == state.tabs.end() ? nullptr : &*found;
}

TabRecord* find_record(TabsState& state, ViewId view) { return find_record(state, view_record_id(view)); }

bool has_tab_record(App& app, ViewId view) {
    auto state = tabs_state(app).tab_state.lock();
    return find_record(*state, view) != nullptr;
}

bool is_tab_loading(App& app, ViewId view, std::uint64_t generation) {
    auto state = tabs_state(app).tab_state.lock();
    auto const* record = find_record(*state, view);
    // True only for the given generation while still loading. A record whose generation differs,
    // or one already marked loaded, gives false.
    return record != nullptr && record->generation == generation && record->loading;
}

Result<std::uint64_t> publish_tabs(App& app) {
    lock_order::assert_main_thread();
    {
        auto state = tabs_state(app).tab_state.lock();
        // The increment stands even if the emission below fails, so a revision number is never
        // reused.
        ++state->revision;
    }
    // A second critical section: the text may already carry a later publication's increment. It is
    // written from the state itself, which costs no more than a copy of a long list would.
    std::string payload;
    std::uint64_t revision = 0;
    {
        auto state = tabs_state(app).tab_state.lock();
        write_tabs_snapshot(*state, payload);
        // Read in the same section as the text, so the returned number is the one the text
        // carries, which may exceed the one raised above.
        revision = state->revision;
    }
    // No lock is held across the emission.
    if (!app.views().emit(ViewId::TabBar, TABS_EVENT, std::move(payload)))
        return fail(TABS_PUBLISH_FAILED);
    return revision;
}

// Only the id is copied: the list may be long.
Result<std::string> active_tab(App& app) { return tabs_state(app).tab_state.lock()->active; }

Result<void> replace_tabs(App& app, std::vector<FrontTab> const& tabs, std::string active, bool workspace_ready) {
    // The new list is made before the lock is taken and the old one freed after it is released:
    // inside it the two only change places.
    std::vector<TabRecord> records;
    records.reserve(tabs.size());
    for (auto const& tab : tabs)
        records.push_back(TabRecord{tab.id, tab.title, tab.loading, 0});
    {
        auto state = tabs_state(app).tab_state.lock();
        // After the swap, `records` holds the old list, so the old list is freed outside the lock.
        std::swap(state->tabs, records);
        state->active = std::move(active);
        state->workspace_ready = workspace_ready;
    }
    // Frees the old records' strings after the lock is released.
    records.clear();
    // The published revision is not passed on; only a failure is.
    TRY(publish_tabs(app));
    return {};
}

void remove_first_tab_entry(std::vector<TabRecord>& tabs) {
    // erase_if keeps the order of the remaining records.
    std::erase_if(tabs, [](TabRecord const& tab) { return tab.id == FIRST_TAB_LABEL; });
}

Result<void> set_tab_title(App& app, ViewId view, std::string_view title) {
    {
        auto state = tabs_state(app).tab_state.lock();
        if (auto* record = find_record(*state, view))
            record->title = first_characters(title, TAB_TITLE_MAX_CHARS);
    }
    // Publishes even when no record matched, which still raises the revision.
    TRY(publish_tabs(app));
    return {};
}

bool mark_tab_loaded(App& app, ViewId view) {
    auto state = tabs_state(app).tab_state.lock();
    auto* record = find_record(*state, view);
    if (record)
        record->loading = false;
    return record != nullptr;
}

void write_tab_list(std::string& out, std::span<TabRecord const> tabs) {
    // A comma is added only after an existing member, e.g. after "\"workspace_ready\":true". An
    // empty `out` or a bare "{" gets none.
    if (!out.empty() && out.back() != '{')
        out += ',';
    out += "\"tabs\":[";
    for (auto const& tab : tabs) {
        // Compares addresses so that only the first element goes without a leading comma.
        if (&tab != tabs.data())
            out += ',';
        out += "{\"id\":";
        append_json_string(out, tab.id);
        out += ",\"title\":";
        append_json_string(out, tab.title);
        out += tab.loading ? ",\"loading\":true,\"generation\":" : ",\"loading\":false,\"generation\":";
        out += std::to_string(tab.generation);
        out += '}';
    }
    out += ']';
}

void write_tabs_snapshot(TabsSnapshot const& snapshot, std::string& out, std::string_view more_members) {
    // Room for the whole text at once: every record's texts and its keys.
    std::size_t size = 128 + snapshot.active.size() + more_members.size();
    for (auto const& tab : snapshot.tabs)
        size += tab.id.size() + tab.title.size() + 64;
    out.reserve(out.size() + size);
    out += "{\"revision\":";
    out += std::to_string(snapshot.revision);
    out += snapshot.workspace_ready ? ",\"workspace_ready\":true" : ",\"workspace_ready\":false";
    write_tab_list(out, snapshot.tabs);
    out += ",\"active\":";
    append_json_string(out, snapshot.active);
    // more_members is inserted as given, with no escaping, after "active".
    if (!more_members.empty()) {
        out += ',';
        out += more_members;
    }
    out += '}';
}

Result<std::string> tabs_snapshot(App& app, ViewId, NoArguments) {
    auto snapshot = TRY(snapshot_tabs(app));
    std::string json;
    // Written without extra members, unlike the tabs_action answer, which adds "confirm_close".
    write_tabs_snapshot(snapshot, json);
    return json;
}

} // namespace vrel
