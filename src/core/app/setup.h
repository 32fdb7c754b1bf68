#pragma once
// The platform-free part of start-up. The shell calls it on the main thread when the loop has
// started, then builds the main window (in diagnostic mode hidden, and with the web views' data in
// desktop_state(app).web_view_data_directory()).

#include "core/ground/host.h"
#include "core/util/result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace vrel {

class App;
class AudioHelperLauncher;
class Runtime;
class UrlReader;

struct SetupEnvironment {
    std::span<char const* const> args;       // the whole command line, the executable included
    std::filesystem::path temporary_dir;     // the user's temporary folder
    Result<std::filesystem::path> local_data_dir; // the application's local data folder, or why not
    std::uint64_t process_id = 0;
    std::shared_ptr<AudioHelperLauncher> audio_helper_launcher; // starts the audio helper; none in tests
    std::shared_ptr<UrlReader const> urls; // reads page URLs (the platform's reader); required
};

// In this order: the diagnostic test (with "--diagnostic" anywhere, diagnostic_dir = temporary_dir
// / "vrel-quivra-diagnostic-<pid>", created 0700, or accepted only when it is a real directory of
// ours); the local data folder (its failure is returned); the App on `host`, `urls` and
// `runtime`, its states built in order, Audio with journal_directory = local_data_dir / "audio-recovery";
// starting the task (on the blocking pool) that reports a pending audio recovery.
// A failure is returned (the shell then ends the process through fatal()).
Result<std::unique_ptr<App>> setup(Host host, SetupEnvironment const&, std::unique_ptr<Runtime> runtime);

} // namespace vrel
