#pragma once
// The web engine's own helper processes of a program, found under /proc: the WebKit web, network
// and GPU processes that the program started, directly or through one another.
//
// Any thread; reads /proc afresh at every call and keeps nothing.

#include "core/util/result.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace vrel::platform {

// True for the file names of WebKit's helper programs: WebKitWebProcess, WebKitNetworkProcess,
// WebKitGPUProcess.
bool is_webkit_helper_program(std::string_view file_name);

// Every descendant of `ancestor` (children, their children, ...) whose executable is one of
// WebKit's helper programs, in ascending process id. A process that ends during the walk is left
// out. Fails only when /proc cannot be listed, with the system's text.
Result<std::vector<std::uint32_t>> webkit_helper_descendants(std::uint32_t ancestor);

} // namespace vrel::platform
