#pragma once
// Diagnostics of the desktop process: one line on standard error, "[Vrel Quivra] " followed by the
// message. Seen only when standard error is redirected; nothing is shown to the user.
//
// Any thread; never waits for anything but the write itself.

#include <string_view>

namespace vrel {

void write_diagnostic_line(std::string_view message);

} // namespace vrel
