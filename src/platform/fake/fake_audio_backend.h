#pragma once
// An in-memory sound server for the helper's tests: streams with an identity, an owning process
// and a mute state, failures on demand, and a log of every mute the helper asked for.
// Thread-safe, so a test may inspect it while a helper loop runs on another thread.

#include "core/audio/audio_backend.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vrel::fake {

class FakeAudioBackend final : public audio::AudioBackend {
public:
    struct MuteCall {
        std::string identity;
        bool muted;
        bool operator==(MuteCall const&) const = default;
    };

    // Adds a stream at the end of the listing; returns its identity.
    std::string add_stream(std::string const& identity, std::uint32_t process_id, bool muted = false);
    // The stream ends: it is no longer listed and set_mute reports Gone.
    void end_stream(std::string const& identity);
    // Changes the state as the stream's own application (or the user in a mixer) would.
    void set_muted_externally(std::string const& identity, bool muted);
    // The current state; nullopt for a stream that does not exist.
    std::optional<bool> muted(std::string const& identity) const;

    // The next listings fail with `text` (nullopt: they succeed again).
    void fail_listing(std::optional<std::string> text);
    // set_mute of this identity fails with `text` (nullopt: it succeeds again).
    void fail_mute(std::string const& identity, std::optional<std::string> text);
    // Runs before every set_mute is applied, with the call about to be made; a test may throw
    // from it to stop the helper at that point, as a crash would.
    void set_before_mute(std::function<void(MuteCall const&)> hook);

    std::vector<MuteCall> mute_calls() const;
    int listing_count() const;
    bool wake_attached() const;

    Result<std::vector<audio::AudioStream>> list_streams() override;
    Result<audio::MuteOutcome> set_mute(std::string const& identity, bool muted) override;
    void attach_wake(audio::WakeSender wake) override;

private:
    mutable std::mutex m_mutex;
    std::vector<audio::AudioStream> m_streams;
    std::optional<std::string> m_listing_failure;
    std::map<std::string, std::string> m_mute_failures;
    std::function<void(MuteCall const&)> m_before_mute;
    std::vector<MuteCall> m_mute_calls;
    int m_listing_count = 0;
    std::optional<audio::WakeSender> m_wake;
};

} // namespace vrel::fake
