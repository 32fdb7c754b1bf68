#pragma once
// The web system's page reports that it has loaded (called by the tab's initialisation script).
// Its caller check, ensure_quivra_origin without the local origin, runs before this body.

#include "core/app/commands/command_arguments.h"
#include "core/util/result.h"

#include <string>
#include <string_view>

namespace vrel {

class App;

// Worker. Clears the loading mark of the caller's record and publishes (skipped while the caller
// holds the tab list as the workspace page, which has no record of its own label then), marks the
// application ready and, the first time in the process, schedules the silent update check. null;
// "Aba não encontrada" when the caller has no record, or the text of publish_tabs (then nothing
// is marked or scheduled).
Result<std::string> desktop_ready(App&, std::string_view label, NoArguments);

} // namespace vrel
