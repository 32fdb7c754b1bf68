#pragma once
// The tab list that the workspace page sends with workspace_sync, as it arrives (not validated),
// and its reader.

#include "core/util/result.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace vrel {

struct FrontTab {
    std::string id;
    std::string title;
    bool loading = false;
    bool operator==(FrontTab const&) const = default;
};

struct FrontSnapshot {
    std::string active; // may be empty
    std::vector<FrontTab> tabs;
    bool operator==(FrontSnapshot const&) const = default;
};

// Reads either form: an object with "active" and "tabs" (other keys ignored), or an array of
// exactly two elements [active, tabs]; each tab likewise an object with "id", "title", "loading"
// or an array [id, title, loading]. Missing keys are reported in declared order. The error text
// describes what was expected, e.g. "struct FrontSnapshot with 2 elements".
Result<FrontSnapshot> read_front_snapshot(nlohmann::json const& value);

} // namespace vrel
