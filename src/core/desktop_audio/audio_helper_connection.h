#pragma once
// How the desktop reaches its audio helper process: a launcher starts the helper (the same
// program in its helper mode) and hands back the connection over its standard input and output.
// The platform implements both (platform/audio_helper); tests use fakes.
//
// Threads. `spawn` and `exchange` block the calling thread (an exchange waits without a time
// limit for the helper's answer), so they run only under the exchange lock of Audio, which the
// main thread never takes (core/ground/states.h).

#include "core/audio/helper_protocol.h"
#include "core/util/result.h"

#include <filesystem>
#include <memory>

namespace vrel {

inline constexpr char AUDIO_HELPER_START_FAILED_PREFIX[] = "Não foi possível iniciar o controle de áudio: ";

// One helper process. Dropping the connection closes the desktop's ends of the pipes, which ends
// the helper (its input reaches its end); nothing else ever ends it.
class AudioHelperConnection {
public:
    virtual ~AudioHelperConnection() = default;
    // One request line and its response line. Success for "error": null; otherwise the helper's
    // text, or the texts of audio_helper_request (core/audio/helper_exchange.h) for a broken pipe,
    // an ended helper or an unreadable answer. A failure leaves the connection as it was: the next
    // exchange uses the same pipes.
    virtual Result<void> exchange(audio::Request const& request) = 0;
};

class AudioHelperLauncher {
public:
    virtual ~AudioHelperLauncher() = default;
    // Starts the helper for the journal directory and returns at once, without waiting for the
    // helper to be ready. Fails with "Não foi possível iniciar o controle de áudio: {e}", or with
    // the system's text when the program's own path cannot be found.
    virtual Result<std::unique_ptr<AudioHelperConnection>> spawn(std::filesystem::path const& journal_directory) = 0;
};

} // namespace vrel
