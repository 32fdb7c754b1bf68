/*
 * Builds the snapshot's JSON with nlohmann's ordered_json, so keys come out in the order they are
 * set. write_tabs_snapshot places its own keys around write_tab_list and appends the compact text
 * to the caller's string.
 */
#include "core/app/tabs_json.h"

namespace vrel {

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
    // The order of these four steps is the order on the wire: revision, workspace_ready, tabs,
    // active.
    object["revision"] = snapshot.revision;
    object["workspace_ready"] = snapshot.workspace_ready;
    write_tab_list(object, snapshot.tabs);
    object["active"] = snapshot.active;
    out += compact_json(object);
}

} // namespace vrel
