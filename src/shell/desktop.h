#pragma once
// The desktop application on GTK 3 + WebKitGTK: starts GTK, runs setup and the event loop.

#include "core/app/context.h"

#include <span>

namespace vrel::shell {

// Main thread. Runs the desktop until its event loop ends, then ends the process with the loop's
// exit code (by _exit, after the window-state store is written); a failed start-up is fatal.
[[noreturn]] void run_desktop(std::span<char const* const> args, Configuration configuration);

} // namespace vrel::shell
