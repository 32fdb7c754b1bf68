#pragma once
// Which sessions the helper may control, and how it mutes one. A session is one stream of the
// sound server (AudioBackend). Left alone: the desktop's own streams (parent_pid), the helper's,
// those of the desktop's web processes that it names in its Acquire requests (owned), and those
// of WebKit's helper processes (WebKitWebProcess, WebKitNetworkProcess, WebKitGPUProcess) that
// descend from the desktop or from an owned process.
//
// Thread: the helper's loop thread.

#include "core/audio/audio_backend.h"
#include "core/audio/process_table.h"
#include "core/util/result.h"

#include <cstdint>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace vrel::audio {

inline constexpr char SESSION_NOT_FOUND[] = "Sessão de áudio não encontrada";

struct SessionInfo {
    std::string identity;
    bool muted = false;
    bool operator==(SessionInfo const&) const = default;
};

class SessionCatalog {
public:
    SessionCatalog(AudioBackend& backend, ProcessTable& processes, std::uint32_t parent_pid);

    // The controllable sessions in the server's order. Remembers every identity it lists, so
    // that set_mute can tell a listed session from an unknown one.
    Result<std::vector<SessionInfo>> enumerate();

    // Mutes or unmutes a session that some listing produced; SESSION_NOT_FOUND otherwise.
    // Gone when the session has ended since.
    Result<MuteOutcome> set_mute(std::string const& identity, bool muted);

    void add_owned(std::vector<std::uint32_t> const& processes);
    void clear_owned() { m_owned.clear(); }
    std::set<std::uint32_t> const& owned() const { return m_owned; }

private:
    bool is_spared(std::uint32_t process_id, std::uint32_t own_pid);
    bool descends_from_seed(std::uint32_t process_id);

    AudioBackend& m_backend;
    ProcessTable& m_processes;
    std::uint32_t m_parent_pid;
    std::set<std::uint32_t> m_owned;
    std::unordered_set<std::string> m_known;
};

// True for the executable names of WebKitGTK's helper processes.
bool is_web_view_process_name(std::string_view name);

} // namespace vrel::audio
