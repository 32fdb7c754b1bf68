/*
 * Keeps the fake sound server's streams, scripted failures, mute log and listing count behind one
 * mutex, so a test thread and a helper loop can use it together. Tests shape the state with the
 * stream and fail calls, and the helper reads it through list_streams and set_mute. Each of those
 * two records the request (a listing count, a mute log entry) before any scripted failure applies.
 * set_mute runs the before-mute hook first, with no lock held.
 */
#include "platform/fake/fake_audio_backend.h"

#include <algorithm>

namespace vrel::fake {

// Duplicates are not rejected: adding an identity twice lists two streams, end_stream removes
// both, set_muted_externally changes both, and set_mute and muted touch only the first.
std::string FakeAudioBackend::add_stream(std::string const& identity, std::uint32_t process_id, bool muted) {
    std::lock_guard lock(m_mutex);
    m_streams.push_back({identity, process_id, muted});
    return identity;
}

void FakeAudioBackend::end_stream(std::string const& identity) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_streams, [&](auto const& stream) { return stream.identity == identity; });
}

void FakeAudioBackend::set_muted_externally(std::string const& identity, bool muted) {
    std::lock_guard lock(m_mutex);
    for (auto& stream : m_streams)
        if (stream.identity == identity)
            stream.muted = muted;
}

std::optional<bool> FakeAudioBackend::muted(std::string const& identity) const {
    std::lock_guard lock(m_mutex);
    for (auto const& stream : m_streams)
        if (stream.identity == identity)
            return stream.muted;
    return std::nullopt;
}

void FakeAudioBackend::fail_listing(std::optional<std::string> text) {
    std::lock_guard lock(m_mutex);
    m_listing_failure = std::move(text);
}

// Failures are keyed by identity alone, so one applies even to an identity that has no stream; a
// later call replaces the text.
void FakeAudioBackend::fail_mute(std::string const& identity, std::optional<std::string> text) {
    std::lock_guard lock(m_mutex);
    if (text)
        m_mute_failures[identity] = *text;
    else
        m_mute_failures.erase(identity);
}

void FakeAudioBackend::set_before_mute(std::function<void(MuteCall const&)> hook) {
    std::lock_guard lock(m_mutex);
    m_before_mute = std::move(hook);
}

std::vector<FakeAudioBackend::MuteCall> FakeAudioBackend::mute_calls() const {
    std::lock_guard lock(m_mutex);
    return m_mute_calls;
}

int FakeAudioBackend::listing_count() const {
    std::lock_guard lock(m_mutex);
    return m_listing_count;
}

bool FakeAudioBackend::wake_attached() const {
    std::lock_guard lock(m_mutex);
    return m_wake.has_value();
}

// The count rises even when the listing fails, so a test can count retries; the stream vector is
// copied under the lock, a snapshot that later changes do not touch.
Result<std::vector<audio::AudioStream>> FakeAudioBackend::list_streams() {
    std::lock_guard lock(m_mutex);
    ++m_listing_count;
    if (m_listing_failure)
        return fail(*m_listing_failure);
    return m_streams;
}

// The hook is copied under the lock and called without it, so it may call back into this backend
// without blocking on the same mutex, or throw before the call is logged.
Result<audio::MuteOutcome> FakeAudioBackend::set_mute(std::string const& identity, bool muted) {
    std::function<void(MuteCall const&)> hook;
    {
        std::lock_guard lock(m_mutex);
        hook = m_before_mute;
    }
    // Outside the lock: the hook may inspect the backend, or throw.
    if (hook)
        hook(MuteCall{identity, muted});
    std::lock_guard lock(m_mutex);
    // Logged before the failure check, so a failed mute still appears in mute_calls; only a
    // throwing hook leaves no entry.
    m_mute_calls.push_back({identity, muted});
    if (auto failure = m_mute_failures.find(identity); failure != m_mute_failures.end())
        return fail(failure->second);
    auto stream = std::ranges::find(m_streams, identity, &audio::AudioStream::identity);
    // The failure lookup comes first, so fail_mute takes precedence over Gone for an identity
    // whose stream has ended.
    if (stream == m_streams.end())
        return audio::MuteOutcome::Gone;
    stream->muted = muted;
    return audio::MuteOutcome::Set;
}

void FakeAudioBackend::attach_wake(audio::WakeSender wake) {
    std::lock_guard lock(m_mutex);
    m_wake = std::move(wake);
}

} // namespace vrel::fake
