#pragma once
// A command's one round trip: the tab and window logic runs on the main thread, where it calls the
// view and window seams directly, and a command task that needs it posts it there as one step and
// waits for its result, instead of a blocking trip per operation.
//
// A worker or the blocking pool. The locks the caller holds stay held while it waits (the
// `action_lock` of Tabs, the `sequence` lock of Workspace: the main thread never takes them); the
// step itself takes only the locks the main thread may take (core/ground/states.h).

#include "core/ground/app_handle.h"
#include "core/util/result.h"

#include <optional>
#include <type_traits>
#include <utility>

namespace vrel {

// Runs `step` on the main thread and returns its result (a Result), or the window seam's failure
// when the main loop has ended (the step then never ran).
template <typename Step>
    requires std::is_invocable_v<Step&>
auto run_on_main_thread(App& app, Step step) -> std::invoke_result_t<Step&> {
    std::optional<std::invoke_result_t<Step&>> result;
    if (auto ran = app.window().run_on_main_and_wait([&] { result.emplace(step()); }); !ran)
        return std::unexpected(std::move(ran.error()));
    return std::move(*result);
}

} // namespace vrel
