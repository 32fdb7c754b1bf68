#pragma once
// The version and the commands of the isolated diagnostic mode. Caller checks run before these
// bodies (see the command table).

#include "core/channel/command_arguments.h"
#include "core/config/identity.h"
#include "core/ground/view_id.h"
#include "core/util/result.h"

#include <string>
#include <string_view>

namespace vrel {

class App;

// The identity's version, which CMake writes.
inline constexpr std::string_view DESKTOP_VERSION = VERSION;
inline constexpr char DIAGNOSTIC_NOT_ACTIVE[] = "Diagnóstico isolado não está ativo";
inline constexpr char WINDOW_STATE_UNAVAILABLE[] = "Estado da janela indisponível";

// The version as a JSON string ("1.0.3").
Result<std::string> desktop_version(App&, ViewId caller, NoArguments);

// {"decorations":…,"version":"1.0.3","windows":…,"ready":…,"updating":…}; diagnostic mode only.
Result<std::string> diagnostic_status(App&, ViewId caller, NoArguments);

// Asks the loop to end with exit code 0; diagnostic mode only. Answers null.
Result<std::string> diagnostic_exit(App&, ViewId caller, NoArguments);

} // namespace vrel
