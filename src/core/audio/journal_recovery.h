#pragma once
// Repair of the journals that dead helper runs left behind. recover_journals gives the sessions
// that still exist their recorded state back and reports those that are gone with the
// recovery-required text; acknowledge_journals, once the user has confirmed, drops the entries
// of sessions that are gone. A journal whose owner is still running (this helper's own, or
// another helper's) is never touched. Both run only while the helper holds the control lock.
//
// Thread: the helper's loop thread.

#include "core/audio/journal_record.h"
#include "core/audio/process_table.h"
#include "core/audio/session_catalog.h"
#include "core/util/result.h"

#include <string>

namespace vrel::audio {

inline constexpr char RECOVERY_REQUIRED_MARKER[] = "AUDIO_RECOVERY_REQUIRED:";
inline constexpr char INCOMPATIBLE_JOURNAL_VERSION[] = "Versão do diário de áudio incompatível";

// "AUDIO_RECOVERY_REQUIRED:{n} sessões de áudio mudaram após uma interrupção. …"
std::string recovery_required_text(int missing);

// Alive only when running with the recorded start time. An id whose entry cannot be read gives
// the table's text: its owner may be a helper that still runs, so the scans end with it rather
// than touch its journal.
Result<bool> is_owner_alive(ProcessTable& processes, JournalOwner const& owner);

Result<void> recover_journals(std::string const& directory, SessionCatalog& catalog, ProcessTable& processes);
Result<void> acknowledge_journals(std::string const& directory, SessionCatalog& catalog, ProcessTable& processes);

} // namespace vrel::audio
