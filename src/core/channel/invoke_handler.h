#pragma once
// The one entry point of the pages' commands that passed the permission table.

#include "core/channel/request.h"

#include <string_view>

namespace vrel {

class App;

// Any thread (the shell calls it on the worker that read the arguments). Matches
// `request.command` exactly (byte for byte, whole name) against the 24 commands. No match: returns
// false and leaves `request` untouched, its responder not called, so the shell can answer it with
// its not-found text. Match: moves the request into a detached task on the worker pool (decode,
// caller check, body, answer exactly once) and returns true at once.
bool invoke_handler(App&, Request&& request);

// Whether `name` is one of the 24 commands (same matching as invoke_handler).
bool is_known_command(std::string_view name);

} // namespace vrel
