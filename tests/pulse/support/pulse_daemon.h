#pragma once
// Test support: a private PulseAudio daemon with its own runtime folder and home, a null sink,
// the native protocol on a unix socket and nothing else (no stream-restore, no autospawn, no
// idle exit). Stopped (and its folder removed) when the object goes, also on failure.

#include "child_process.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vrel::test {

class PulseDaemon {
public:
    // Makes the folders; `start()` runs the daemon.
    PulseDaemon();
    ~PulseDaemon();
    PulseDaemon(PulseDaemon const&) = delete;
    PulseDaemon& operator=(PulseDaemon const&) = delete;

    void start();  // and waits until it answers
    void stop();   // SIGTERM, then waits for it to end
    void kill9();  // ends it without any clean-up of its own
    void signal(int number) const { m_daemon.signal(number); } // SIGSTOP freezes it, SIGCONT thaws it

    std::filesystem::path const& root() const { return m_root; }
    std::filesystem::path runtime_folder() const { return m_root / "run"; }
    std::filesystem::path home() const { return m_root / "home"; }
    // XDG_RUNTIME_DIR, HOME and friends for a client of this daemon.
    std::vector<std::string> client_environment() const;
    // Points this test program's own libpulse at the daemon.
    void adopt_environment() const;

    // Starts playing streams, one per entry: with a process id it is set as the stream's
    // application.process.id; otherwise the player's own id stands there. Returns once every
    // stream is listed. The server refuses connections that come too many at once, so the players
    // start in small groups, and one that ends before its stream shows is started again.
    std::vector<ChildProcess> play_all(std::vector<std::optional<std::uint32_t>> const& process_ids) const;
    // One such stream.
    ChildProcess play(std::optional<std::uint32_t> process_id = std::nullopt) const;
    // Adds a stream that no application owns (a loopback between two null sinks).
    void add_plumbing_stream() const;

    nlohmann::json sink_inputs() const;                          // pactl's JSON listing
    std::optional<std::uint32_t> index_of_process(std::uint32_t process_id) const;
    std::optional<bool> muted(std::uint32_t index) const;
    void set_muted(std::uint32_t index, bool muted) const;
    std::string pactl(std::vector<std::string> arguments) const;
    // Waits until `count` sink inputs exist; false when they don't come.
    bool wait_for_sink_inputs(std::size_t count) const;
    // Waits until the stream that names `process_id` is listed; its index.
    std::optional<std::uint32_t> wait_for_process(std::uint32_t process_id) const;

private:
    ChildProcess start_player(std::optional<std::uint32_t> process_id) const;

    std::filesystem::path m_root;
    ChildProcess m_daemon;
};

} // namespace vrel::test
