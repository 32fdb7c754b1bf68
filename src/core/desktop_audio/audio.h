#pragma once
// The desktop process's audio control state: the connection to the audio helper, the open calls
// and, in one record per web view, what the audio monitor knows of it (its monitor status, the web
// engine's processes, the state of its top-level document and the releases that wait for it).
//
// Two locks (their place in the program's order is stated in core/ground/states.h):
// - `exchange` is held for a whole exchange with the helper, the helper's start included, so
//   exchanges happen one at a time. It is never taken on the main thread: an exchange waits
//   without a time limit, and the main thread also carries the web engine's messages. It is taken
//   before `record`.
// - `record` is held briefly, never across an exchange, a seam call or a dialog; the main thread
//   takes it. No other lock is taken while it is held.

#include "core/desktop_audio/audio_helper_connection.h"
#include "core/ground/guarded.h"
#include "core/ground/view_id.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vrel {

// The state of the top-level document of one tab web view.
struct AudioPage {
    // The navigation that started last; absent after a process failure or a failed event.
    std::optional<std::uint64_t> navigation;
    // Raised by one at every navigation start, process failure and failed event: the first
    // navigation of a tab gives 1.
    std::uint64_t generation = 0;
    // The navigation in `navigation` has completed (a load that failed completes too).
    bool completed = false;
    bool operator==(AudioPage const&) const = default;
};

// A monitor is ready, or holds the text that the acquire command answers while it stays so.
struct AudioMonitorStatus {
    std::optional<std::string> failure;
    static AudioMonitorStatus ready() { return {}; }
    bool operator==(AudioMonitorStatus const&) const = default;
};

// How a failed release of a view's calls is told, from the plainest to the fullest; when releases
// join, the fullest of theirs is used.
enum class ReleaseReport {
    Alone,                 // the failure's text alone
    RestoreFailed,         // "Falha ao restaurar áudio: " and the text
    RestoreFailedAndReset, // the page is reset once more first, then as RestoreFailed
};

// The calls of one web view that wait to be released, and how a failure is told.
struct ViewRelease {
    std::vector<std::string> tokens; // in the order asked for, each once
    ReleaseReport report = ReleaseReport::Alone;
};

// What the audio monitor keeps of one web view.
struct ViewAudio {
    // None until a monitor was started for the view; never removed afterwards.
    std::optional<AudioMonitorStatus> monitor;
    // The web engine's processes, as last read for the view.
    std::vector<std::uint32_t> processes;
    // The view's top-level document.
    AudioPage page;
    // The releases of the view's calls that the one task of the view on the blocking pool has
    // still to make. Present exactly as long as that task; a release asked for meanwhile joins it,
    // so a helper that hangs holds at most one blocking thread per view however often the view
    // navigates.
    std::optional<ViewRelease> releases;
};

struct AudioRecord {
    // Call token -> the web view that owns the call. Only tokens the helper accepted; removed only
    // when the helper accepted their release.
    std::unordered_map<std::string, ViewId> calls;
    // One record per web view.
    PerView<ViewAudio> views;
    // Only grows; the last value handed out in a token.
    std::uint64_t call_counter = 0;
};

struct AudioExchange {
    // Absent until the first acquire, or until a pending journal is found; then present for the
    // life of the process, also after the helper has ended. Never restarted.
    std::unique_ptr<AudioHelperConnection> helper;
};

struct Audio {
    // `launcher` starts the helper; without one, starting it fails.
    explicit Audio(std::filesystem::path journal_directory_, std::uint64_t process_id_ = 0,
                   std::shared_ptr<AudioHelperLauncher> launcher_ = {})
        : journal_directory(std::move(journal_directory_)), process_id(process_id_), launcher(std::move(launcher_)) {}

    // Where the helper keeps its restore journals; set at start-up, never changed.
    std::filesystem::path const journal_directory;
    // The desktop's own process id, the first half of every call token.
    std::uint64_t const process_id;
    std::shared_ptr<AudioHelperLauncher> const launcher;

    // Held for a whole helper exchange; never on the main thread; taken before `record`.
    Guarded<AudioExchange> exchange{LockRank::AudioExchange};
    // Held briefly; the main thread may take it; nothing is taken inside it.
    Guarded<AudioRecord> record{LockRank::AudioRecord};
};

} // namespace vrel
