#include "helper/run_audio_helper.h"

#include "core/audio/clock.h"
#include "core/audio/helper_loop.h"
#include "platform/lock/flock_control_lock.h"
#include "platform/proc/proc_process_table.h"
#include "platform/pulse/pulse_audio_backend.h"

#include <cerrno>
#include <fcntl.h>

namespace vrel {

namespace {

// A standard descriptor that is closed at start would be taken by the first descriptor the
// helper opens (a pipe, the sound server's socket) and then read as its input or written
// with its answers; /dev/null holds its place instead.
void open_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // Takes the lowest free number, `fd` itself, and stays open for the whole run.
            [[maybe_unused]] int const placeholder = ::open("/dev/null", O_RDWR);
        }
    }
}

} // namespace

// The helper on Linux: PulseAudio streams, /proc, the flock in the user's runtime folder and
// the real clock, driven by the core loop over standard input and output.
Result<void> run_audio_helper(std::uint32_t parent_pid, std::string const& journal_directory) {
    open_closed_standard_descriptors();
    auto audio = TRY(platform::PulseAudioBackend::create());
    auto lock = TRY(platform::FlockControlLock::open_in_runtime_folder());
    platform::ProcProcessTable processes;
    audio::SystemClock clock;
    audio::HelperPlatform helper_platform{*audio, processes, lock, clock};
    return audio::run_helper_loop(helper_platform, parent_pid, journal_directory);
}

} // namespace vrel
