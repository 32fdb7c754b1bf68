#include "core/tab/tab_list.h"

#include "core/app/command_arguments.h"
#include "core/app/lock_order_check.h"
#include "core/app/states.h"
#include "core/app/unicode_text.h"
#include "core/util/json_string.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vrel {

Result<TabsSnapshot> snapshot_tabs(App& app) {
    auto state = tabs_state(app).tab_state.lock();
    return *state;
}

TabRecord* find_record(TabsState& state, std::string_view id) {
    auto found = std::ranges::find(state.tabs, id, &TabRecord::id);
    return found == state.tabs.end() ? nullptr : &*found;
}

bool has_tab_record(App& app, std::string_view id) {
    auto state = tabs_state(app).tab_state.lock();
    return find_record(*state, id) != nullptr;
}

bool is_tab_loading(App& app, std::string_view id, std::uint64_t generation) {
    auto state = tabs_state(app).tab_state.lock();
    auto const* record = find_record(*state, id);
    return record != nullptr && record->generation == generation && record->loading;
}

Result<TabsSnapshot> publish_tabs(App& app) {
    lock_order::assert_main_thread();
    {
        auto state = tabs_state(app).tab_state.lock();
        ++state->revision;
    }
    // A second critical section: the copy may already carry a later publication's increment.
    auto snapshot = TRY(snapshot_tabs(app));
    std::string payload;
    write_tabs_snapshot(snapshot, payload);
    // No lock is held across the emission.
    if (!app.views().emit(ViewId::TabBar, TABS_EVENT, std::move(payload)))
        return fail(TABS_PUBLISH_FAILED);
    return snapshot;
}

// Only the id is copied: the list may be long.
Result<std::string> active_tab(App& app) { return tabs_state(app).tab_state.lock()->active; }

Result<void> replace_tabs(App& app, std::vector<FrontTab> const& tabs, std::string active, bool workspace_ready) {
    {
        auto state = tabs_state(app).tab_state.lock();
        std::vector<TabRecord> records;
        records.reserve(tabs.size());
        for (auto const& tab : tabs)
            records.push_back(TabRecord{tab.id, tab.title, tab.loading, 0});
        state->tabs = std::move(records);
        state->active = std::move(active);
        state->workspace_ready = workspace_ready;
    }
    TRY(publish_tabs(app));
    return {};
}

void remove_first_tab_entry(std::vector<TabRecord>& tabs) {
    std::erase_if(tabs, [](TabRecord const& tab) { return tab.id == FIRST_TAB_LABEL; });
}

Result<void> set_tab_title(App& app, std::string_view id, std::string_view title) {
    {
        auto state = tabs_state(app).tab_state.lock();
        if (auto* record = find_record(*state, id))
            record->title = first_characters(title, TAB_TITLE_MAX_CHARS);
    }
    TRY(publish_tabs(app));
    return {};
}

bool mark_tab_loaded(App& app, std::string_view id) {
    auto state = tabs_state(app).tab_state.lock();
    auto* record = find_record(*state, id);
    if (record)
        record->loading = false;
    return record != nullptr;
}

void write_tab_list(nlohmann::ordered_json& object, std::span<TabRecord const> tabs) {
    auto list = nlohmann::ordered_json::array();
    for (auto const& tab : tabs) {
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        entry["id"] = tab.id;
        entry["title"] = tab.title;
        entry["loading"] = tab.loading;
        entry["generation"] = tab.generation;
        list.push_back(std::move(entry));
    }
    object["tabs"] = std::move(list);
}

void write_tabs_snapshot(TabsSnapshot const& snapshot, std::string& out) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["revision"] = snapshot.revision;
    object["workspace_ready"] = snapshot.workspace_ready;
    write_tab_list(object, snapshot.tabs);
    object["active"] = snapshot.active;
    out += compact_json(object);
}

Result<std::string> tabs_snapshot(App& app, std::string_view, NoArguments) {
    auto snapshot = TRY(snapshot_tabs(app));
    std::string json;
    write_tabs_snapshot(snapshot, json);
    return json;
}

} // namespace vrel
