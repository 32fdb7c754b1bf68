#pragma once
// The window-state store: for each window label its size, position, maximized, visible and
// full-screen state (never its decorations), kept in ".window-state.json" in the
// application's configuration folder. The GTK side lives in the main window; the writes happen
// off the main thread, in WindowStateWriter.

#include "core/util/result.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vrel::shell {

inline constexpr char WINDOW_STATE_FILE_NAME[] = ".window-state.json";

struct WindowState {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
    bool visible = true;
    bool fullscreen = false;
    bool operator==(WindowState const&) const = default;
};

using WindowStates = std::map<std::string, WindowState>;

struct Rectangle {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The states in the file's text; text that is not a valid store (damaged, truncated, wrong
// types) gives no states at all, so every window starts with its defaults. Entries that are
// whole survive beside ones that are not.
WindowStates parse_window_states(std::string_view text);
std::string serialize_window_states(WindowStates const& states);

// Reads the store; a missing or unreadable file is the same as an empty one. Blocks: the main
// thread reads it only once, before the event loop runs, to place the window.
WindowStates read_window_states(std::filesystem::path const& file);

// Replaces the store atomically: a uniquely named temporary sibling is written, flushed to disk
// and renamed over the file, so a crash leaves either the old or the new store and two writers
// never damage each other's temporary file. Creates the folder. Blocks: never on the main thread.
Result<void> write_window_states(std::filesystem::path const& file, WindowStates const& states);

// A saved position that lies on no monitor (say, one that was unplugged) is moved to the
// top-left corner of the first monitor (the primary one, when the caller lists it first).
WindowState place_on_monitors(WindowState state, std::vector<Rectangle> const& monitors);

} // namespace vrel::shell
