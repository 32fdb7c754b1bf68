#include "core/app/commands/workspace_commands.h"

#include "core/app/main_window.h"
#include "core/app/states.h"
#include "core/app/unicode_text.h"
#include "core/app/workspace_lease.h"

#include <nlohmann/json.hpp>

namespace vrel {

namespace {

constexpr char JSON_NULL[] = "null";

// The web view of the calling page. Its caller check admits the tab alone.
Result<ViewId> workspace_page(std::string_view label) {
    auto view = view_from_label(label);
    if (!view)
        return fail(WORKSPACE_UNAVAILABLE);
    return *view;
}

} // namespace

Result<std::string> workspace_connect(App& app, std::string_view label, NoArguments) {
    auto const lease = TRY(connect_workspace(app, TRY(workspace_page(label))));
    return std::to_string(lease);
}

Result<std::string> workspace_sync(App& app, std::string_view label, WorkspaceSyncArguments arguments) {
    TRY(sync_workspace(app, TRY(workspace_page(label)), arguments.lease, arguments.sequence, arguments.snapshot));
    return JSON_NULL;
}

Result<std::string> workspace_disconnect(App& app, std::string_view label, WorkspaceDisconnectArguments arguments) {
    TRY(disconnect_workspace(app, TRY(workspace_page(label)), arguments.lease, LeaseRelease::Always));
    return JSON_NULL;
}

Result<std::string> workspace_error(App& app, std::string_view, WorkspaceErrorArguments arguments) {
    // A current lease is enough; `connected` plays no part.
    if (arguments.lease != workspace_state(app).lease.load())
        return JSON_NULL;
    auto const message = first_characters(arguments.message, WORKSPACE_ERROR_MAX_CHARS);
    if (!app.host().emit(MAIN_LABEL, WORKSPACE_ERROR_EVENT, nlohmann::json(message).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)))
        return fail(WORKSPACE_WARNING_UNAVAILABLE);
    return JSON_NULL;
}

Result<std::string> workspace_exit(App& app, std::string_view, NoArguments) {
    // Before anything that can fail: the close that follows, from here or from the person, passes.
    workspace_state(app).exit = true;
    TRY(close_main_window(app));
    return JSON_NULL;
}

Result<std::string> workspace_confirm_close(App& app, std::string_view, NoArguments) {
    auto answer = app.host().ask_question(Question{
        .title = "Fechar aba",
        .text = "Há alterações em andamento. Fechar e descartar essas alterações?",
        .accept_label = "Descartar e fechar",
        .cancel_label = "Continuar editando",
        .kind = MessageKind::Information,
    });
    // A dialog that could not be shown is no consent to discard anything.
    return std::string(answer && *answer ? "true" : "false");
}

} // namespace vrel
