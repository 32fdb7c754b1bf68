#pragma once
// Capture and restore of the sessions' mute states while calls hold the audio. The journal on
// disk always names every session whose state the helper may have changed and not yet given
// back: a session enters it before it is muted and leaves it only after its state is back.
// Each capture writes the journal once for all the sessions it sees for the first time, before
// it mutes any of them; each restore writes it once for all the sessions it gave back. One
// flushed write per step keeps a call with many applications quick.
//
// Thread: the helper's loop thread.

#include "core/audio/journal_record.h"
#include "core/audio/session_catalog.h"
#include "core/util/result.h"

#include <map>
#include <set>
#include <string>

namespace vrel::audio {

// What the helper controls: the desktop's open calls and each controlled session's state from
// before the first call. Idle when both are empty.
struct ControlState {
    std::set<std::string> tokens;
    std::map<std::string, bool> originals;
    bool idle() const { return tokens.empty() && originals.empty(); }
};

// The helper's own journal: where it lives and the record as last written.
struct HelperJournal {
    std::string path;
    JournalRecord record;
};

// With tokens: records the sessions seen for the first time (journal first) and mutes every
// session that is not muted. When the journal cannot be written, none of the new sessions is
// recorded or muted. The first error text ends it; what was done before stays done.
Result<void> capture_session_originals(ControlState& state, SessionCatalog& catalog, HelperJournal& journal);

// Gives every remembered session its recorded state back and forgets it (journal after the
// device). A session that has ended counts as given back. Entries that fail stay; their texts
// "{identity}: {e}" are joined with "; ".
Result<void> restore_session_originals(ControlState& state, SessionCatalog& catalog, HelperJournal& journal);

} // namespace vrel::audio
