#pragma once
// The program's own commands, told from the framework's as the shell tells them: the rows with a
// task. Made from the production rows, so a test that walks them covers every command there is.

#include "core/app/command_table.h"

#include <string_view>
#include <vector>

namespace vrel::test {

// The row of the program command named exactly `name` (byte for byte, whole name), or null for
// an unknown name or a framework command, which the shell carries out itself.
inline CommandRow const* find_program_command(std::string_view name) {
    auto const* row = find_command_row(name);
    return row != nullptr && !is_shell_row(*row) ? row : nullptr;
}

// The names of the program's commands, in the table's order.
inline std::vector<std::string_view> program_command_names() {
    std::vector<std::string_view> names;
    for (CommandRow const& row : command_rows())
        if (!is_shell_row(row))
            names.push_back(row.name);
    return names;
}

} // namespace vrel::test
