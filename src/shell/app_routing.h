#pragma once
// The production routing of page requests: the generated permission table, then the command
// layer's invoke_handler, whose answers settle the page's promise.

#include "shell/command_routing.h"

namespace vrel {
class App;
}

namespace vrel::shell {

// `app` must outlive the routing.
CommandRouting app_routing(App& app);

} // namespace vrel::shell
