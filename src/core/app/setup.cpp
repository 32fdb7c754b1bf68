#include "core/app/setup.h"

#include "core/app/diagnostic_directory.h"
#include "core/app/report_pending_audio_recovery.h"
#include "core/app/states.h"
#include "core/entry/command_line.h"
#include "core/util/thread.h"

namespace vrel {

namespace {

inline constexpr char AUDIO_RECOVERY_DIRECTORY[] = "audio-recovery";

Result<std::optional<std::filesystem::path>> diagnostic_dir(SetupEnvironment const& environment) {
    if (!has_diagnostic_flag(environment.args))
        return std::optional<std::filesystem::path>();
    auto path = diagnostic_directory_path(environment.temporary_dir, environment.process_id);
    TRY(claim_private_directory(path));
    return std::optional<std::filesystem::path>(std::move(path));
}

} // namespace

Result<void> setup(App& app, SetupEnvironment const& environment) {
    auto desktop = std::make_unique<DesktopState>();
    desktop->diagnostic_dir = TRY(diagnostic_dir(environment));
    app.manage(std::move(desktop));
    app.manage(std::make_unique<Tabs>());
    app.manage(std::make_unique<Workspace>());
    app.manage(std::make_unique<Sessions>());
    auto local_data_dir = TRY(environment.local_data_dir);
    app.manage(std::make_unique<Audio>(local_data_dir / AUDIO_RECOVERY_DIRECTORY, environment.process_id,
                                       environment.audio_helper_launcher));
    // It may start the helper and wait for its answer: the blocking pool.
    app.runtime().spawn_blocking([&app] { report_pending_audio_recovery(app); });
    return {};
}

} // namespace vrel
