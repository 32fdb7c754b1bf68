#pragma once
// One command's task: decode the arguments, check the caller, run the body, answer exactly once.
// A command is a row of the table in command_table.cpp:
//   { "name", &command_task<decode_x, check_y, body_z> }             body on the worker
//   { "name", &command_task<decode_x, check_y, body_z, BodyPool::Blocking> }
// Decoders: Result<Args>(Arguments const&). Checks: Result<void>(App&, std::string_view label).
// Bodies: Result<std::string>(App&, std::string_view label, Args), the string a JSON text.

#include "core/app/app.h"
#include "core/channel/arguments.h"
#include "core/channel/request.h"

#include <string>
#include <string_view>
#include <utility>

namespace vrel {

enum class BodyPool { Worker, Blocking };

struct Command {
    std::string_view name;
    // Runs on a worker; owns the request from then on.
    void (*task)(App&, Request);
};

inline void answer(Request& request, Result<std::string> result) {
    request.respond(result ? success_answer(std::move(*result)) : rejection_answer(result.error().text));
}

template <auto decode, auto check, auto body, BodyPool pool = BodyPool::Worker>
void command_task(App& app, Request request) {
    auto arguments = decode(Arguments(request.command, request.args));
    if (!arguments)
        return answer(request, std::unexpected(std::move(arguments.error())));
    if (auto checked = check(app, request.label); !checked)
        return answer(request, std::unexpected(std::move(checked.error())));
    if constexpr (pool == BodyPool::Worker) {
        auto result = body(app, request.label, std::move(*arguments));
        answer(request, std::move(result));
    } else {
        app.runtime().spawn_blocking(
            [&app, request = std::move(request), arguments = std::move(*arguments)]() mutable {
                auto result = body(app, request.label, std::move(arguments));
                answer(request, std::move(result));
            });
    }
}

} // namespace vrel
