#pragma once
// A command of the pages is one row: its name, the callers the permission table admits to it, the
// pool it runs on and its task. The task is made of the command's argument decoder, caller check
// and body:
//   {"name", WebTabs | LocalTabs, CommandPool::Worker, &command_task<decode_x, check_y, body_z>}
// Decoders: Result<Args>(Arguments const&). Checks: Result<ViewId>(App&, std::optional<ViewId>
// caller), the caller they admit, which is always a view of this program. Bodies:
// Result<std::string>(App&, ViewId caller, Args), the string a JSON text.
// The framework commands (event listen and unlisten, window dragging) are rows without a task:
// the shell carries them out itself, on the main thread.

#include "core/channel/arguments.h"
#include "core/channel/command_row.h"
#include "core/channel/request.h"
#include "core/ground/app_handle.h"

#include <string>
#include <string_view>
#include <utility>

namespace vrel {

inline void answer(Request& request, Result<std::string> result) {
    request.respond(result ? success_answer(std::move(*result)) : rejection_answer(result.error().text));
}

template <auto decode, auto check, auto body>
void command_task(App& app, Request request) {
    auto const json = parse_arguments(request.arguments);
    auto arguments = decode(Arguments(request.command, json));
    if (!arguments)
        return answer(request, std::unexpected(std::move(arguments.error())));
    auto const caller = check(app, request.caller);
    if (!caller)
        return answer(request, std::unexpected(std::move(caller.error())));
    auto result = body(app, *caller, std::move(*arguments));
    answer(request, std::move(result));
}

} // namespace vrel
