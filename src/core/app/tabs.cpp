#include "core/app/tabs.h"

#include "core/app/states.h"
#include "core/app/tabs_json.h"

#include <algorithm>

namespace vrel {

Result<TabsSnapshot> snapshot_tabs(App& app) {
    auto state = tabs_state(app).tab_state.lock();
    return *state;
}

Result<TabsSnapshot> publish_tabs(App& app) {
    {
        auto state = tabs_state(app).tab_state.lock();
        ++state->revision;
    }
    // A second critical section: the copy may already carry a later publication's increment.
    auto snapshot = TRY(snapshot_tabs(app));
    std::string payload;
    write_tabs_snapshot(snapshot, payload);
    // No lock is held here: the Host call goes to the main thread.
    if (!app.host().emit(MAIN_LABEL, TABS_EVENT, std::move(payload)))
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

} // namespace vrel
