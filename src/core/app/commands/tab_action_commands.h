#pragma once
// The tab actions that pages ask for: the tab bar's (tabs_action) and the web system's shortcuts
// (tab_shortcut). Their caller checks run before these bodies (see the command table). Workers;
// each holds the `action_lock` of Tabs for its whole run.

#include "core/app/commands/command_arguments.h"
#include "core/util/result.h"

#include <string>
#include <string_view>

namespace vrel {

class App;

// The TabsActionResult: the snapshot after the action, with "confirm_close":null.
Result<std::string> tabs_action(App&, std::string_view label, TabsActionArguments);

// null, "Atalho não autorizado", or the action's text.
Result<std::string> tab_shortcut(App&, std::string_view label, TabShortcutArguments);

} // namespace vrel
