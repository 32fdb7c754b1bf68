#pragma once
// Other applications' audio as PulseAudio shows it: each playback stream (sink input) that
// names its application's process id is one session whose mute state the helper may set.
// Streams without a process id (loopbacks, other modules' plumbing) are left out.
//
// A stream is known by the pair (server instance, sink-input index). The server instance is
// the random cookie the server draws when it starts, so an index handed out again by a
// restarted server never matches a stream recorded before the restart.
//
// The connection never autospawns a server. When no server is there, the listing is empty
// and the next call tries to connect again.
//
// Threads: every method runs on the caller's thread (the helper's loop thread) and waits for
// the server's answer; libpulse runs its own thread, from which only `wake` is called (on
// stream and server events, and when the connection breaks). No other state is shared.

#include "core/util/result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vrel::platform {

struct PulseStream {
    std::string server;          // the server instance's id, e.g. "pulse-1a2b3c4d"
    std::uint32_t index = 0;     // the sink-input index within that instance
    std::uint32_t process_id = 0;
    bool muted = false;
    bool operator==(PulseStream const&) const = default;
};

enum class MuteOutcome { Applied, Gone };

class PulseAudioSessions {
public:
    // Called from libpulse's thread; must only signal (never block, never call back in).
    using Wake = std::function<void()>;

    // Starts libpulse's thread. Connecting happens on the first call that needs the server.
    static Result<std::unique_ptr<PulseAudioSessions>> create(Wake wake);
    ~PulseAudioSessions();
    PulseAudioSessions(PulseAudioSessions const&) = delete;
    PulseAudioSessions& operator=(PulseAudioSessions const&) = delete;

    // Every sink input that names a process id, in the server's order. Empty when no server
    // is running (or the connection broke meanwhile); a text when the server refuses us.
    Result<std::vector<PulseStream>> list_streams();

    // Sets one stream's mute state. A stream that no listing has returned fails with
    // "Sessão de áudio não encontrada"; one that has ended since, or whose server has gone
    // or restarted, is Gone.
    Result<MuteOutcome> set_mute(std::string const& server, std::uint32_t index, bool muted);

    // The id of the server instance now connected, if any (tries to connect).
    Result<std::string> server_id();

    struct Impl;

private:
    explicit PulseAudioSessions(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

inline constexpr char SESSION_NOT_FOUND_TEXT[] = "Sessão de áudio não encontrada";

} // namespace vrel::platform
