#pragma once
// The table of every command the pages may call: the 24 program commands and the three framework
// commands, one row each (command.h). The permission table (core/app/permissions.h) is derived
// from these rows. Immutable; thread-safe.

#include "core/channel/command.h"

#include <span>
#include <string_view>

namespace vrel {

// Every row, program commands first, then the framework commands.
std::span<CommandRow const> command_rows();

// The row named exactly `name` (byte for byte, whole name, case-sensitive), or null.
CommandRow const* find_command_row(std::string_view name);

} // namespace vrel
