#pragma once
// The one entry point of the pages' commands that passed the permission table.

#include "core/channel/command.h"
#include "core/channel/request.h"

#include <string_view>

namespace vrel {

class App;

// Main thread, when the page's request arrives, with the row that the permission check found
// (a row with a task). Moves the request into one detached task on the row's pool, where the
// argument text is parsed and decoded, the caller checked, the body run and the page answered
// exactly once; returns at once.
void invoke_handler(App&, CommandRow const& row, Request&& request);

// The same for a request whose row is not known yet. Matches `request.command` exactly (byte for
// byte, whole name) against the 24 program commands. No match: returns false and leaves
// `request` untouched, its responder not called, so the caller can answer it with its not-found
// text. Match: starts it as above and returns true.
bool invoke_handler(App&, Request&& request);

// Whether `name` is one of the 24 program commands (same matching as invoke_handler).
bool is_known_command(std::string_view name);

} // namespace vrel
