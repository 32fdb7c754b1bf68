#pragma once
// The six commands of the workspace page ("tab-0" at the web system's origin). Their caller check,
// ensure_workspace_origin, runs before these bodies (see the command table).

#include "core/app/commands/command_arguments.h"
#include "core/util/result.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vrel {

class App;

inline constexpr std::size_t WORKSPACE_ERROR_MAX_CHARS = 500;
inline constexpr char WORKSPACE_WARNING_UNAVAILABLE[] = "Aviso indisponível";

// Worker. The new lease, a JSON number.
Result<std::string> workspace_connect(App&, std::string_view label, NoArguments);
// Worker. null; see sync_workspace.
Result<std::string> workspace_sync(App&, std::string_view label, WorkspaceSyncArguments);
// Worker. null; an old lease changes nothing.
Result<std::string> workspace_disconnect(App&, std::string_view label, WorkspaceDisconnectArguments);
// Worker. With the current lease, the first 500 characters of the message go to the tab bar's
// warning strip ("desktop-workspace-error"); an old lease emits nothing. null.
Result<std::string> workspace_error(App&, std::string_view label, WorkspaceErrorArguments);
// Worker. Sets `exit` (first, whatever follows), then asks the main window to close. null.
Result<std::string> workspace_exit(App&, std::string_view label, NoArguments);
// Blocking pool: asks the person whether unsaved changes may be discarded and waits for the
// answer. true for "Descartar e fechar", false otherwise.
Result<std::string> workspace_confirm_close(App&, std::string_view label, NoArguments);

} // namespace vrel
