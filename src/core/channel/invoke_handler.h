#pragma once
// The one entry point of the pages' commands that passed the permission table.

#include "core/channel/command.h"
#include "core/channel/request.h"

namespace vrel {

class App;

// Main thread, when the page's request arrives, with the row that the permission check found
// (a row with a task). Moves the request into one detached task on the row's pool, where the
// argument text is parsed and decoded, the caller checked, the body run and the page answered
// exactly once; returns at once.
void invoke_handler(App&, CommandRow const& row, Request&& request);

} // namespace vrel
