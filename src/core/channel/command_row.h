#pragma once
// What the permission table and the shell need of a command row: its name, the callers admitted to
// it, its pool and its task, with the framework commands' names. The task's templates, which need
// the App, are core/channel/command.h.

#include "core/channel/request.h"

#include <cstdint>
#include <string_view>

namespace vrel {

class App;

// The framework commands the pages use.
inline constexpr std::string_view EVENT_LISTEN_COMMAND = "plugin:event|listen";
inline constexpr std::string_view EVENT_UNLISTEN_COMMAND = "plugin:event|unlisten";
inline constexpr std::string_view WINDOW_DRAGGING_COMMAND = "plugin:window|start_dragging";

// The callers the permission table admits to a command, as a set of its three capabilities.
enum class Grants : std::uint8_t {
    None = 0,
    WebTabs = 1,   // "web-tabs": the labels "tab-*" at the web system's origin
    TabBar = 2,    // "tab-bar": the label "quivra" at the local origin
    LocalTabs = 4, // "local-tabs": the labels "tab-*" at the local origin
};

constexpr Grants operator|(Grants a, Grants b) {
    return static_cast<Grants>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}

// Whether `set` holds every grant of `grant`.
constexpr bool holds(Grants set, Grants grant) {
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(grant)) == static_cast<std::uint8_t>(grant);
}

// Where a command runs once admitted: on a worker; on the blocking pool, for a command that waits
// for a person or another process; or in the shell itself (the framework commands).
enum class CommandPool { Worker, Blocking, Shell };

struct CommandRow {
    std::string_view name;
    Grants admitted = Grants::None;
    CommandPool pool = CommandPool::Worker;
    // On the row's pool, owning the request: parses the argument text, decodes it, checks the
    // caller, runs the body and answers exactly once. Null for the framework commands.
    void (*task)(App&, Request) = nullptr;
};

// The framework commands' rows, carried out by the shell itself; they alone have no task.
constexpr bool is_shell_row(CommandRow const& row) { return row.pool == CommandPool::Shell; }

} // namespace vrel
