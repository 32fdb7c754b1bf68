#include "core/audio/session_catalog.h"

#include <array>
#include <string_view>

namespace vrel::audio {

namespace {

// A process tree deeper than this is a loop in stale data, not a real chain of parents.
constexpr int MAX_ANCESTRY = 4096;

} // namespace

bool is_web_view_process_name(std::string_view name) {
    static constexpr std::array<std::string_view, 3> NAMES = {"WebKitWebProcess", "WebKitNetworkProcess",
                                                              "WebKitGPUProcess"};
    for (auto candidate : NAMES)
        if (name == candidate)
            return true;
    return false;
}

SessionCatalog::SessionCatalog(AudioBackend& backend, ProcessTable& processes, std::uint32_t parent_pid)
    : m_backend(backend), m_processes(processes), m_parent_pid(parent_pid) {}

void SessionCatalog::add_owned(std::vector<std::uint32_t> const& processes) {
    m_owned.insert(processes.begin(), processes.end());
}

// Walks up the parents instead of listing every process: only the streams' own processes are
// looked at, which keeps a pass cheap while a call holds the audio.
bool SessionCatalog::descends_from_seed(std::uint32_t process_id) {
    std::uint32_t current = process_id;
    for (int step = 0; step < MAX_ANCESTRY; ++step) {
        auto parent = m_processes.parent_of(current);
        if (!parent || *parent == 0 || *parent == current)
            return false;
        if (*parent == m_parent_pid || m_owned.contains(*parent))
            return true;
        current = *parent;
    }
    return false;
}

bool SessionCatalog::is_spared(std::uint32_t process_id, std::uint32_t own_pid) {
    if (process_id == m_parent_pid || process_id == own_pid || m_owned.contains(process_id))
        return true;
    auto name = m_processes.executable_name(process_id);
    return name && is_web_view_process_name(*name) && descends_from_seed(process_id);
}

Result<std::vector<SessionInfo>> SessionCatalog::enumerate() {
    auto streams = TRY(m_backend.list_streams());
    auto const own_pid = m_processes.own_pid();
    std::vector<SessionInfo> sessions;
    sessions.reserve(streams.size());
    for (auto& stream : streams) {
        if (is_spared(stream.process_id, own_pid))
            continue;
        m_known.insert(stream.identity);
        sessions.push_back({std::move(stream.identity), stream.muted});
    }
    return sessions;
}

Result<MuteOutcome> SessionCatalog::set_mute(std::string const& identity, bool muted) {
    if (!m_known.contains(identity))
        return fail(SESSION_NOT_FOUND);
    return m_backend.set_mute(identity, muted);
}

} // namespace vrel::audio
