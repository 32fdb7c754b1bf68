#pragma once
// The three session commands as rows of the command table see them: the caller check (the web
// system's origin only) has passed; each body finds the Sessions state, the vault directory
// (the diagnostic run's own folder, or the application's local data directory) and the data
// protection through the App, then runs the command (session_commands.h). Worker thread; blocks
// it for the file and protection work. The answer is a JSON text.

#include "core/channel/command_arguments.h"
#include "core/ground/app_handle.h"
#include "core/ground/view_id.h"
#include "core/util/result.h"

#include <string>
#include <string_view>

namespace vrel {

// The stored document as a JSON string, or null without a vault file.
Result<std::string> read_session(App& app, ViewId caller, NoArguments);

// null once the merged document is stored.
Result<std::string> write_session(App& app, ViewId caller, WriteSessionArguments arguments);

// null once the vault file is gone.
Result<std::string> clear_session(App& app, ViewId caller, NoArguments);

} // namespace vrel
