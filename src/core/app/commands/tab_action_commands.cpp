/*
 * Each body runs one tab action and turns its outcome into the JSON answer.
 */
#include "core/app/commands/tab_action_commands.h"

#include "core/app/tab_actions.h"

namespace vrel {

Result<std::string> tabs_action(App& app, std::string_view, TabsActionArguments arguments) {
    // An action's failure returns at once, so no snapshot JSON is built for it.
    auto const snapshot = TRY(run_bar_action(app, arguments.action, arguments.id));
    return tabs_action_result_json(snapshot);
}

Result<std::string> tab_shortcut(App& app, std::string_view label, TabShortcutArguments arguments) {
    TRY(run_shortcut(app, label, arguments.action));
    return std::string("null");
}

} // namespace vrel
