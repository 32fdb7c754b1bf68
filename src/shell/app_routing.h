#pragma once
// The production routing of page requests: the generated permission table, then the command
// layer's invoke_handler, whose answers settle the page's promise; and the embedded pages.

#include "shell/command_routing.h"
#include "shell/local_page.h"

namespace vrel {
class App;
}

namespace vrel::shell {

// `app` must outlive the routing.
CommandRouting app_routing(App& app);

// The page table's answer for a path of the local origin. A damaged table is fatal.
LocalPage serve_local_page(std::string_view url_path);

} // namespace vrel::shell
