#pragma once
// The operations on the Audio state (audio.h): the helper's start and its exchanges, the open
// calls, and the per-view records that the audio monitor keeps.
//
// Threads. Functions marked "blocking" take the exchange lock and may wait for the helper without
// a time limit: they run on the runtime's blocking pool (or the start-up task), never on the main
// thread and never on a worker. The others take only the record lock, briefly, and may run on any
// thread, the main thread included.
//
// Errors are the texts the pages and dialogs show.

#include "core/desktop_audio/audio.h"
#include "core/util/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrel {

inline constexpr char AUDIO_UNAVAILABLE[] = "Controle de áudio indisponível";
inline constexpr char AUDIO_PAGE_GONE[] =
    "Esta página de chamadas foi encerrada ou recarregada. Reabra a página antes de ativar novamente.";
inline constexpr char AUDIO_CALL_OF_ANOTHER_VIEW[] = "Esta chamada pertence a outra janela";
inline constexpr char AUDIO_CALL_LIMIT[] = "Limite de chamadas excedido";
inline constexpr char AUDIO_NO_ENGINE_PROCESSES[] =
    "O WebView2 ainda não identificou os processos de áudio da Quivra. Tente novamente.";
inline constexpr char AUDIO_NAVIGATION_LIMIT[] = "Limite de navegações de áudio excedido";
inline constexpr char AUDIO_JOURNAL_UNREADABLE_PREFIX[] = "Não foi possível conferir o diário de áudio: ";
inline constexpr char AUDIO_RECOVERY_MARKER[] = "AUDIO_RECOVERY_REQUIRED:";

// Blocking. With the helper running: its answer to Recover. Otherwise a pending journal of an
// earlier run ("active-*.json" in the journal directory, whatever kind of entry) starts the helper
// and gives its answer to Recover; no directory, or no such entry, is success without a helper.
// "Não foi possível conferir o diário de áudio: {e}" when the directory cannot be listed; the
// system's text alone when an entry cannot be read.
Result<void> check_audio_recovery(Audio&);

// Blocking. Ends the call `token` of the web view `caller` (none: a caller that is no web view of
// this program, which owns no call): an unknown token is success and sends nothing; another
// view's token fails with "Esta chamada pertence a outra janela"; a failed Release keeps the call,
// so a later release sends it again.
Result<void> release_audio_call(Audio&, std::optional<ViewId> caller, std::string const& token);

// Blocking. Releases each token of `view` in turn; the failures joined with "; " in the order met.
Result<void> release_audio_calls(Audio&, ViewId view, std::vector<std::string> const& tokens);

// Blocking. With the helper running, sends AcknowledgeRecovery; without it fails with
// "Controle de áudio indisponível" (the helper is not started for this).
Result<void> acknowledge_audio_recovery(Audio&);

// Blocking. Takes the computer's audio for the web view `view` whose completed page had
// `generation` when its document was checked, sparing `owned_processes`. Returns the new token
// "<process id>-<counter>". Starts the helper when there is none. The generation is checked
// before the exchange and again when the call is recorded: a navigation that started in between
// has the new call released at once and the acquire answered with AUDIO_PAGE_GONE.
Result<std::string> acquire_audio_call(Audio&, ViewId view, std::uint64_t generation);

// Any thread. A navigation of `view` starts (with its id) or the page was reset (without): the
// page's generation is raised, it is no longer completed, and the tokens of the view's calls are
// returned for release_audio_calls. At the generation's limit nothing changes and it fails with
// "Limite de navegações de áudio excedido".
Result<std::vector<std::string>> raise_audio_generation(Audio&, ViewId view, std::optional<std::uint64_t> navigation);

// Blocking. raise_audio_generation, then the release of the collected calls.
Result<void> begin_audio_navigation(Audio&, ViewId view, std::optional<std::uint64_t> navigation);

// Any thread. Adds `tokens` (those not already waiting) to the releases that wait for the view
// `view`, with `report` if it is fuller than theirs. True when the view had none waiting: the
// caller then starts the one task that takes them with take_view_release.
bool queue_view_release(Audio&, ViewId view, std::vector<std::string> const& tokens, ReleaseReport report);

// Any thread. Everything that waits for the view `view`, taken out; nothing when nothing is left,
// and the view's task is over (the next queue_view_release starts a new one).
std::optional<ViewRelease> take_view_release(Audio&, ViewId view);

// Any thread. Marks the page of `view` completed when `navigation` is the one that started last;
// any other id changes nothing.
void complete_audio_navigation(Audio&, ViewId view, std::uint64_t navigation);

// Any thread. The generation of the page of `view` when it has completed; AUDIO_PAGE_GONE when
// it has none or it has not completed.
Result<std::uint64_t> completed_page_generation(Audio&, ViewId view);

// Any thread. Replace the value kept for `view`.
void set_audio_monitor_status(Audio&, ViewId view, AudioMonitorStatus status);
void set_audio_processes(Audio&, ViewId view, std::vector<std::uint32_t> ids);

// Any thread. The monitor status of `view`; none when no monitor was started for it.
std::optional<AudioMonitorStatus> audio_monitor_status(Audio&, ViewId view);

// Joins failure texts with "; ".
std::string join_audio_errors(std::vector<std::string> const& errors);

} // namespace vrel
