#pragma once
// The desktop application on GTK 3 + WebKitGTK: starts GTK, runs setup and the event loop.

#include "core/config/context.h"

#include <span>

namespace vrel::shell {

// Main thread. Returns the event loop's exit code; a failed start-up is fatal.
int run_desktop(std::span<char const* const> args, Configuration configuration);

} // namespace vrel::shell
