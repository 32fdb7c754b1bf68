#pragma once
// Other applications' audio as PulseAudio shows it: each playback stream (sink input) that
// names its application's process id ("application.process.id") is one session whose mute
// state the helper may set. Streams without one (loopbacks, other modules' plumbing) are left
// out.
//
// A stream's identity pairs the server instance with the sink-input index. The instance is
// the random cookie that the server draws when it starts, so an index that a restarted server
// hands out again never matches a stream recorded before the restart. PipeWire's pulse server
// behaves the same way: its index is the object's serial, never reused while PipeWire runs, and
// its cookie is PipeWire's own, drawn anew when PipeWire restarts.
//
// The connection never autospawns a server; when none is there, each later call tries again.
//
// Threads: every method but attach_wake's sender runs on the helper's loop thread and waits for
// the server's answer. libpulse runs a thread of its own, from which only the wake sender is
// used (on stream and server events, and when the connection breaks).

#include "core/audio/audio_backend.h"

#include <memory>

namespace vrel::platform {

inline constexpr char SESSION_NOT_FOUND_TEXT[] = "Sessão de áudio não encontrada";

class PulseAudioBackend final : public audio::AudioBackend {
public:
    // Starts libpulse's thread. Connecting waits for the first call that needs the server.
    static Result<std::unique_ptr<PulseAudioBackend>> create();
    ~PulseAudioBackend() override;
    PulseAudioBackend(PulseAudioBackend const&) = delete;
    PulseAudioBackend& operator=(PulseAudioBackend const&) = delete;

    // Fails with the connection's text when no server answers.
    Result<std::vector<audio::AudioStream>> list_streams() override;

    // An identity that no listing of this backend has returned fails with
    // "Sessão de áudio não encontrada". A stream that has ended, or whose server has gone or
    // restarted since, is Gone.
    Result<audio::MuteOutcome> set_mute(std::string const& identity, bool muted) override;

    void attach_wake(audio::WakeSender wake) override;

    // What create() builds; defined in the source file alone, so only create() can make one.
    struct Impl;
    explicit PulseAudioBackend(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace vrel::platform
