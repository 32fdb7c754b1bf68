/*
 * Reaches the workspace page: it reads the owner under owner_label, builds the command JSON and
 * emits it to the owner's label. It also hands a lost page's lease to a worker task.
 */
#include "core/app/workspace.h"

#include "core/app/diagnostic_line.h"
#include "core/app/states.h"
#include "core/app/tabs_json.h"
#include "core/app/workspace_lease.h"

namespace vrel {

// The owner is copied out, so the lock is released before the caller uses the value.
std::optional<ViewId> workspace_owner(App& app) { return *workspace_state(app).owner_label.lock(); }

bool is_workspace_owner(App& app, std::string_view label) {
    auto const view = view_from_label(label);
    // A label that maps to no view is never the owner.
    return view && workspace_owner(app) == view;
}

std::string workspace_command_json(std::string_view action, std::optional<std::string> const& id,
                                   std::optional<std::string> const& url) {
    nlohmann::ordered_json command = nlohmann::ordered_json::object();
    command["action"] = std::string(action);
    // An absent id or url is written as JSON null rather than left out, so all three keys are
    // always present.
    command["id"] = id ? nlohmann::ordered_json(*id) : nlohmann::ordered_json(nullptr);
    command["url"] = url ? nlohmann::ordered_json(*url) : nlohmann::ordered_json(nullptr);
    return compact_json(command);
}

Result<void> send_workspace_action(App& app, std::string_view action, std::optional<std::string> id,
                                   std::optional<std::string> url) {
    if (!workspace_state(app).connected.load())
        return fail(WORKSPACE_NOT_CONNECTED);
    auto owner = workspace_owner(app);
    if (!owner)
        return fail(WORKSPACE_UNAVAILABLE);
    if (!app.host().emit(view_label(*owner), WORKSPACE_COMMAND_EVENT, workspace_command_json(action, id, url)))
        return fail(WORKSPACE_SEND_FAILED);
    return {};
}

void release_lost_workspace(App& app) {
    // The lease is read here on the main thread. If a connect raises the lease before the task
    // runs, the task's release then changes nothing.
    auto const lease = workspace_state(app).lease.load();
    app.runtime().spawn([&app, lease] {
        if (auto released = release_workspace_lease(app, lease, LeaseRelease::OnlyWhenInPlace); !released)
            write_diagnostic_line(released.error().text);
    });
}

} // namespace vrel
