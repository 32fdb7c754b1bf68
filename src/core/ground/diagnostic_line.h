#pragma once
// Diagnostics of the desktop process: one line on standard error, "[Vrel Quivra] " followed by the
// message. Seen only when standard error is redirected; nothing is shown to the user. This is the
// one writer of such lines; only the fatal line (core/util/fatal.h), which must be written without
// allocating, is a fixed text of its own with the same prefix.
//
// Any thread; never waits for anything but the write itself.

#include <string>
#include <string_view>

namespace vrel {

// "[" + PRODUCT_NAME + "] ", the product name in brackets and one space.
std::string diagnostic_line_prefix();

void write_diagnostic_line(std::string_view message);

} // namespace vrel
