#include "helper/run_audio_helper.h"

#include "core/audio/clock.h"
#include "core/audio/helper_loop.h"
#include "platform/lock/flock_control_lock.h"
#include "platform/proc/proc_process_table.h"
#include "platform/pulse/pulse_audio_backend.h"

namespace vrel {

// The helper on Linux: PulseAudio streams, /proc, the flock in the user's runtime folder and
// the real clock, driven by the core loop over standard input and output.
Result<void> run_audio_helper(std::uint32_t parent_pid, std::string const& journal_directory) {
    auto audio = TRY(platform::PulseAudioBackend::create());
    auto lock = TRY(platform::FlockControlLock::open_in_runtime_folder());
    platform::ProcProcessTable processes;
    audio::SystemClock clock;
    audio::HelperPlatform helper_platform{*audio, processes, lock, clock};
    return audio::run_helper_loop(helper_platform, parent_pid, journal_directory);
}

} // namespace vrel
