#pragma once
// The helper's view of the sound server: the playback streams of other applications and their
// mute state. Implemented on Linux by PulseAudio sink inputs (src/platform/pulse/), in tests by
// FakeAudioBackend (src/platform/fake/).
//
// Thread: every call comes from the helper's loop thread only. The WakeSender handed over by
// attach_wake may be used from any thread (a server callback thread included).

#include "core/audio/wake_channel.h"
#include "core/util/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vrel::audio {

// One playback stream as the server lists it.
struct AudioStream {
    // Stable for the stream's whole life and never given to another stream, also across a
    // restart of the server (the platform pairs an id of the server instance with the stream's
    // index; build it with make_session_identity). Compared as exact text everywhere, and written
    // into the restore journal.
    std::string identity;
    // The process that plays the stream (PulseAudio's "application.process.id").
    std::uint32_t process_id = 0;
    bool muted = false;

    bool operator==(AudioStream const&) const = default;
};

enum class MuteOutcome {
    Set,  // the stream now has the requested state
    Gone, // no stream with this identity exists any more (it ended, or the server restarted)
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Every stream that currently exists and belongs to a process, in the server's order.
    // Streams without a process id are plumbing and are left out. A server that is not there
    // (yet) is an error text; the next call tries to connect again.
    virtual Result<std::vector<AudioStream>> list_streams() = 0;

    // Mutes or unmutes one stream, waiting until the server has applied it. Gone (not an
    // error) when the stream no longer exists; an error text when the server cannot be asked.
    virtual Result<MuteOutcome> set_mute(std::string const& identity, bool muted) = 0;

    // Called once by the loop before anything else. The backend sends on it whenever the
    // server reports a change of its streams (subscription events); a send only wakes the loop.
    virtual void attach_wake(WakeSender wake) = 0;
};

} // namespace vrel::audio
