/*
 * Reads the workspace page's tab snapshot from parsed JSON into FrontSnapshot and FrontTab,
 * accepting both the object and the array form at each level. read_front_snapshot branches on the
 * JSON kind, read_front_tabs walks the tab array and read_front_tab handles each element. Error
 * texts come from the json_wording helpers and describe what was found against what was expected.
 * TRY stops at the first failure, so one bad tab fails the whole snapshot.
 */
#include "core/channel/front_snapshot.h"

#include "core/util/json_wording.h"

#include <nlohmann/json.hpp>

namespace vrel {

namespace {

using nlohmann::json;

// describe_found words the kind of value that actually arrived, which is paired with the expected
// shape.
std::unexpected<Error> wrong_type(json const& value, std::string_view expected) {
    return fail(invalid_type(describe_found(value), expected));
}

Result<std::string> read_string(json const& value) {
    if (!value.is_string())
        return wrong_type(value, "a string");
    return value.get<std::string>();
}

Result<bool> read_bool(json const& value) {
    if (!value.is_boolean())
        return wrong_type(value, "a boolean");
    return value.get<bool>();
}

// Only the key's presence is checked here; the pointer refers into `object` and is valid only
// while that JSON lives.
Result<json const*> field(json const& object, char const* key) {
    auto found = object.find(key);
    if (found == object.end())
        return fail(missing_field(key));
    return &*found;
}

// An array form must have exactly `count` elements.
Result<void> check_length(json const& array, std::size_t count, std::string_view shape) {
    // For example, 2 elements where 3 are expected report the shape "struct FrontTab with 3
    // elements".
    if (array.size() < count)
        return fail(invalid_length(array.size(), shape));
    // Too many elements, for example 4 against 3, are reported with the fixed text "fewer elements
    // in array".
    if (array.size() > count)
        return fail(invalid_length(array.size(), "fewer elements in array"));
    return {};
}

Result<FrontTab> read_front_tab(json const& value) {
    if (value.is_object()) {
        // Missing keys first, in declared order, then the types.
        auto id = TRY(field(value, "id"));
        auto title = TRY(field(value, "title"));
        auto loading = TRY(field(value, "loading"));
        // Types are checked only after all three keys are found, so {"title": 1} reports the
        // missing "id", not the title's type.
        auto id_text = TRY(read_string(*id));
        auto title_text = TRY(read_string(*title));
        auto is_loading = TRY(read_bool(*loading));
        return FrontTab{std::move(id_text), std::move(title_text), is_loading};
    }
    if (value.is_array()) {
        TRY(check_length(value, 3, "struct FrontTab with 3 elements"));
        auto id_text = TRY(read_string(value[0]));
        auto title_text = TRY(read_string(value[1]));
        auto is_loading = TRY(read_bool(value[2]));
        return FrontTab{std::move(id_text), std::move(title_text), is_loading};
    }
    return wrong_type(value, "struct FrontTab");
}

Result<std::vector<FrontTab>> read_front_tabs(json const& value) {
    if (!value.is_array())
        return wrong_type(value, "a sequence");
    std::vector<FrontTab> tabs;
    // Reserving the JSON array's length avoids regrowth, since each element yields at most one
    // tab.
    tabs.reserve(value.size());
    for (auto const& tab : value)
        tabs.push_back(TRY(read_front_tab(tab)));
    // An empty array is accepted and yields an empty tab list.
    return tabs;
}

} // namespace

Result<FrontSnapshot> read_front_snapshot(json const& value) {
    if (value.is_object()) {
        auto active = TRY(field(value, "active"));
        auto tabs = TRY(field(value, "tabs"));
        // As with tabs, both keys must be present before either type is checked; extra keys are
        // never looked at.
        auto active_id = TRY(read_string(*active));
        auto tab_list = TRY(read_front_tabs(*tabs));
        return FrontSnapshot{std::move(active_id), std::move(tab_list)};
    }
    if (value.is_array()) {
        TRY(check_length(value, 2, "struct FrontSnapshot with 2 elements"));
        auto active_id = TRY(read_string(value[0]));
        auto tab_list = TRY(read_front_tabs(value[1]));
        return FrontSnapshot{std::move(active_id), std::move(tab_list)};
    }
    return wrong_type(value, "struct FrontSnapshot");
}

} // namespace vrel
