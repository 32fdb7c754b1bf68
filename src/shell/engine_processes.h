#pragma once
// The web engine's helper processes of this program (WebKit's web, network and GPU processes),
// which WebKit starts as children of the process that holds the views.
//
// Any thread; read afresh from /proc on every call.

#include "core/util/result.h"

#include <cstdint>
#include <vector>

namespace vrel::shell {

// Fails only when /proc cannot be listed; a process that ends while it is read is left out.
Result<std::vector<std::uint32_t>> list_engine_processes();

} // namespace vrel::shell
