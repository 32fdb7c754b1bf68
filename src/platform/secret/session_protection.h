#pragma once
// Start-up wiring of the session vault: gives the Sessions state the application's local data
// directory and the user's data protection (UserDataProtector, keyed there). Call once on the
// main thread after `setup` and before the first command can arrive. Cheap: the key store is
// chosen, and the session bus asked, only when the first session command runs.

#include "core/util/result.h"

#include <filesystem>

namespace vrel {
class App;
}

namespace vrel::secret {

void install_session_protection(App& app, Result<std::filesystem::path> local_data_dir);

} // namespace vrel::secret
