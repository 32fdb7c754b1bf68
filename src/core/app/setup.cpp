/*
 * Collects the settings start-up needs from the environment, builds the App from them, and hands
 * the App's runtime a first background task. Any failure before the App exists is returned, and
 * then nothing is built.
 */
#include "core/app/setup.h"

#include "core/app/app.h"
#include "core/app/diagnostic_directory.h"
#include "core/app/report_pending_audio_recovery.h"
#include "core/entry/command_line.h"
#include "core/ground/lock_order_check.h"

namespace vrel {

namespace {

inline constexpr char AUDIO_RECOVERY_DIRECTORY[] = "audio-recovery";

Result<std::optional<std::filesystem::path>> diagnostic_dir(SetupEnvironment const& environment) {
    // Without the flag the result is an empty path, not a failure. With the flag, a failure to
    // claim the directory ends setup.
    if (!has_diagnostic_flag(environment.args))
        return std::optional<std::filesystem::path>();
    auto path = diagnostic_directory_path(environment.temporary_dir, environment.process_id);
    TRY(claim_private_directory(path));
    return std::optional<std::filesystem::path>(std::move(path));
}

} // namespace

Result<std::unique_ptr<App>> setup(Host host, SetupEnvironment const& environment, std::unique_ptr<Runtime> runtime) {
    lock_order::assert_main_thread();
    AppSettings settings;
    settings.diagnostic_dir = TRY(diagnostic_dir(environment));
    auto local_data_dir = TRY(environment.local_data_dir);
    settings.audio_journal_directory = local_data_dir / AUDIO_RECOVERY_DIRECTORY;
    settings.process_id = environment.process_id;
    settings.audio_helper_launcher = environment.audio_helper_launcher;
    settings.urls = environment.urls;
    // The App lives on the heap, so the reference that the recovery task captures stays valid
    // after the unique_ptr is returned to the caller.
    auto app = std::make_unique<App>(host, std::move(settings), std::move(runtime));
    // It may start the helper and wait for its answer: the blocking pool.
    app->runtime().spawn_blocking([&app = *app] { report_pending_audio_recovery(app); });
    return app;
}

} // namespace vrel
