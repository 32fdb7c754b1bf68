#pragma once
// The four audio commands of the web system's calls page, as rows of the command table see them:
// the caller check (the web system's origin only) has passed and the body runs on the blocking
// pool, because each may wait for the helper without a time limit. Each answer is a JSON text.

#include "core/channel/command_arguments.h"
#include "core/ground/view_id.h"
#include "core/util/result.h"

#include <string>
#include <string_view>

namespace vrel {

class App;

inline constexpr char AUDIO_MONITOR_NOT_REGISTERED[] = "Monitor de restauração de áudio não registrado";

// {"protocol":1}, once no recovery of an earlier run is pending (check_audio_recovery's text,
// the "AUDIO_RECOVERY_REQUIRED:" marker included, otherwise).
Result<std::string> desktop_audio_capabilities(App&, ViewId caller, NoArguments);

// The new call token as a JSON string. The caller's monitor must be ready, its document the one
// named `documentId` (checked on the main thread, waited for at most 10 seconds) and unchanged
// until the helper has taken the audio.
Result<std::string> desktop_audio_acquire(App&, ViewId caller, AudioAcquireArguments arguments);

// null once the call `token` of the caller has ended (or was never there).
Result<std::string> desktop_audio_release(App&, ViewId caller, AudioReleaseArguments arguments);

// null once the helper has dropped what it could not restore.
Result<std::string> desktop_audio_acknowledge_recovery(App&, ViewId caller, NoArguments);

} // namespace vrel
