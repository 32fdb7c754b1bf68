/*
 * Parses, serializes, reads and writes the window-state store, a JSON object that maps each label
 * to an entry of seven fields, and moves saved positions back onto a monitor. parse_window_states
 * keeps only the entries that parse_entry accepts. write_window_states serializes the whole map
 * and hands it to GLib in one call. place_on_monitors tests the state against each monitor with
 * intersects.
 */
#include "shell/window_state.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <glib.h>
#include <glib/gstdio.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace vrel::shell {

namespace {

using Json = nlohmann::json;

// Accepts only JSON integers within int's range: 10.5 or a string fails, and 3000000000 fails the
// range check.
bool read_int(Json const& entry, char const* key, int& out) {
    auto found = entry.find(key);
    if (found == entry.end() || !found->is_number_integer())
        return false;
    auto value = found->get<std::int64_t>();
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
}

bool read_bool(Json const& entry, char const* key, bool& out) {
    auto found = entry.find(key);
    if (found == entry.end() || !found->is_boolean())
        return false;
    out = found->get<bool>();
    return true;
}

// All seven keys must be present with the right types, and both sizes must be positive, or the
// whole entry is dropped; extra keys are ignored.
std::optional<WindowState> parse_entry(Json const& entry) {
    WindowState state;
    if (!entry.is_object() || !read_int(entry, "x", state.x) || !read_int(entry, "y", state.y) ||
        !read_int(entry, "width", state.width) || !read_int(entry, "height", state.height) ||
        !read_bool(entry, "maximized", state.maximized) || !read_bool(entry, "visible", state.visible) ||
        !read_bool(entry, "fullscreen", state.fullscreen))
        return std::nullopt;
    if (state.width <= 0 || state.height <= 0)
        return std::nullopt;
    return state;
}

// Edges are half-open: a window at x 1920 beside a monitor spanning 0 to 1920 does not touch it.
// Non-positive sizes count as 1, so a zero-size state still has an area to test.
bool intersects(WindowState const& state, Rectangle const& monitor) {
    auto width = state.width > 0 ? state.width : 1;
    auto height = state.height > 0 ? state.height : 1;
    return state.x < monitor.x + monitor.width && monitor.x < state.x + width && state.y < monitor.y + monitor.height &&
           monitor.y < state.y + height;
}

} // namespace

WindowStates parse_window_states(std::string_view text) {
    // With exceptions off, text that does not parse gives a discarded value, which is not an
    // object, so the result is empty.
    auto document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    WindowStates states;
    if (!document.is_object())
        return states;
    for (auto const& [label, entry] : document.items())
        if (auto state = parse_entry(entry))
            states.emplace(label, *state);
    return states;
}

std::string serialize_window_states(WindowStates const& states) {
    Json document = Json::object();
    for (auto const& [label, state] : states)
        document[label] = Json{{"x", state.x},
                               {"y", state.y},
                               {"width", state.width},
                               {"height", state.height},
                               {"maximized", state.maximized},
                               {"visible", state.visible},
                               {"fullscreen", state.fullscreen}};
    // Indented by two spaces, with non-ASCII kept as is and invalid UTF-8 in a label replaced
    // instead of thrown on. Entries come out in label order, as the map keeps them.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

WindowStates read_window_states(std::filesystem::path const& file) {
    std::ifstream input(file, std::ios::binary);
    if (!input)
        return {};
    std::ostringstream text;
    text << input.rdbuf();
    return parse_window_states(text.str());
}

Result<void> write_window_states(std::filesystem::path const& file, WindowStates const& states) {
    // The folder is created private (0700), and the file below is written with mode 0600.
    if (g_mkdir_with_parents(file.parent_path().c_str(), 0700) != 0)
        return fail("create " + file.parent_path().string() + ": " + std::strerror(errno));
    auto text = serialize_window_states(states);
    // A temporary sibling of a unique name, flushed, renamed over the file, and the rename made
    // durable: two instances saving at once can never truncate each other's temporary file.
    GError* raw_error = nullptr;
    auto flags = static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE);
    if (g_file_set_contents_full(file.c_str(), text.data(), static_cast<gssize>(text.size()), flags, 0600,
                                 &raw_error) == FALSE) {
        std::string message = raw_error != nullptr ? raw_error->message : "write " + file.string();
        g_clear_error(&raw_error);
        return fail(message);
    }
    return {};
}

// Only the position moves, never the size. A state at 2500,100 with a single monitor at 0,0 of
// 1920 by 1080 lies on no monitor and comes back at 0,0. With no monitors the state is kept as it
// is.
WindowState place_on_monitors(WindowState state, std::vector<Rectangle> const& monitors) {
    if (monitors.empty())
        return state;
    for (auto const& monitor : monitors)
        if (intersects(state, monitor))
            return state;
    state.x = monitors.front().x;
    state.y = monitors.front().y;
    return state;
}

} // namespace vrel::shell
