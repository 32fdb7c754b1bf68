#pragma once
// The audio helper's whole run on the calling thread, given the platform it controls.
//
// How the helper mode wires it (src/helper/run_audio_helper.cpp):
//     vrel::audio::SystemClock clock;
//     PulseBackend audio(...);  ProcProcessTable processes;  FlockControlLock lock(...);
//     vrel::audio::HelperPlatform platform{audio, processes, lock, clock};
//     return vrel::audio::run_helper_loop(platform, parent_pid, journal_directory);
//
// Names the platform implements: AudioBackend (audio_backend.h), ProcessTable
// (process_table.h), ControlLock (control_lock.h); Clock has the real SystemClock here.
//
// The run: a reader thread (2 MiB stack) turns the input into requests; this thread answers each
// with one response line on the output, and at least every 100 ms (or when the backend wakes
// it) keeps the sessions muted or puts them back. The end of input, or SIGTERM, SIGHUP or SIGINT
// while the loop watches them, ends the loop; the end always tries to restore first. Result:
// success, or the error text that ends the run (exit code 1).

#include "core/audio/audio_backend.h"
#include "core/audio/clock.h"
#include "core/audio/control_lock.h"
#include "core/audio/process_table.h"
#include "core/util/result.h"

#include <cstdint>
#include <string>

namespace vrel::audio {

struct HelperPlatform {
    AudioBackend& audio;
    ProcessTable& processes;
    ControlLock& lock;
    Clock& clock;
};

enum class TerminationSignals {
    Watch,  // SIGTERM, SIGHUP and SIGINT end the loop like the end of input (the helper mode)
    Ignore, // leave the process's signal handling alone (tests that run several loops at once)
};

struct HelperStreams {
    int input_fd = 0;  // read by the reader thread through a duplicate of its own
    int output_fd = 1; // response lines; not closed by the loop
    TerminationSignals signals = TerminationSignals::Watch;
};

Result<void> run_helper_loop(HelperPlatform& platform, std::uint32_t parent_pid, std::string const& journal_directory,
                             HelperStreams streams = {});

} // namespace vrel::audio
