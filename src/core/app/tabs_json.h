#pragma once
// The exact JSON text of a tab snapshot: compact, UTF-8, keys in a fixed order. Strings are
// escaped by the JSON standard (quotes, backslashes and control characters); other non-ASCII
// characters are written as UTF-8, and bytes that are not UTF-8 become U+FFFD.

#include "core/app/tabs.h"
#include "core/util/json_string.h" // compact_json, for the callers that write ordered documents

#include <nlohmann/json.hpp>

#include <span>
#include <string>

namespace vrel {

// Appends {"revision":…,"workspace_ready":…,"tabs":[…],"active":"…"} to `out`.
void write_tabs_snapshot(TabsSnapshot const& snapshot, std::string& out);

// Adds the key "tabs" with one object per record, keys "id", "title", "loading", "generation",
// after whatever keys `object` already holds (shared with the tabs_action result, which adds
// "confirm_close" after "active").
void write_tab_list(nlohmann::ordered_json& object, std::span<TabRecord const> tabs);

} // namespace vrel
