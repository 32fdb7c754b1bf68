#pragma once

#include "core/app/commands/command_arguments.h"
#include "core/util/result.h"

#include <string>
#include <string_view>

namespace vrel {

class App;

// The tab bar reads the tab list: the snapshot JSON, the revision untouched.
// Caller check (before): ensure_local_bar.
Result<std::string> tabs_snapshot(App&, std::string_view label, NoArguments);

} // namespace vrel
