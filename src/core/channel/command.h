#pragma once
// A command of the pages is one row: its name, the callers the permission table admits to it, the
// pool it runs on and its task. The task is made of the command's argument decoder, caller check
// and body:
//   {"name", WebTabs | LocalTabs, CommandPool::Worker, &command_task<decode_x, check_y, body_z>}
// Decoders: Result<Args>(Arguments const&). Checks: Result<void>(App&, std::string_view label).
// Bodies: Result<std::string>(App&, std::string_view label, Args), the string a JSON text.
// The framework commands (event listen and unlisten, window dragging) are rows without a task:
// the shell carries them out itself, on the main thread.

#include "core/app/app.h"
#include "core/channel/arguments.h"
#include "core/channel/request.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace vrel {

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

inline void answer(Request& request, Result<std::string> result) {
    request.respond(result ? success_answer(std::move(*result)) : rejection_answer(result.error().text));
}

template <auto decode, auto check, auto body>
void command_task(App& app, Request request) {
    auto const json = parse_arguments(request.arguments);
    auto arguments = decode(Arguments(request.command, json));
    if (!arguments)
        return answer(request, std::unexpected(std::move(arguments.error())));
    if (auto checked = check(app, request.label); !checked)
        return answer(request, std::unexpected(std::move(checked.error())));
    auto result = body(app, request.label, std::move(*arguments));
    answer(request, std::move(result));
}

} // namespace vrel
