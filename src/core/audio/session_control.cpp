#include "core/audio/session_control.h"

#include "core/audio/journal_file.h"

#include <optional>
#include <vector>

namespace vrel::audio {

namespace {

// First sight of a session: into the journal on disk, then into memory. A failed write leaves
// both as they were.
Result<void> remember(ControlState& state, HelperJournal& journal, SessionInfo const& session) {
    auto& map = journal.record.originals;
    bool const inserted = map.try_emplace(session.identity, session.muted).second;
    if (auto written = write_journal(journal.path, journal.record); !written) {
        if (inserted)
            map.erase(session.identity);
        return written;
    }
    state.originals[session.identity] = session.muted;
    return {};
}

// A session that is back in its recorded state leaves the journal, then memory.
Result<void> forget(ControlState& state, HelperJournal& journal, std::string const& identity) {
    auto& map = journal.record.originals;
    std::optional<bool> previous;
    if (auto entry = map.find(identity); entry != map.end()) {
        previous = entry->second;
        map.erase(entry);
    }
    if (auto written = write_journal(journal.path, journal.record); !written) {
        if (previous)
            map[identity] = *previous;
        return written;
    }
    state.originals.erase(identity);
    return {};
}

} // namespace

Result<void> capture_session_originals(ControlState& state, SessionCatalog& catalog, HelperJournal& journal) {
    if (state.tokens.empty())
        return {};
    auto sessions = TRY(catalog.enumerate());
    for (auto const& session : sessions) {
        if (!state.originals.contains(session.identity))
            TRY(remember(state, journal, session));
        // A stream that ended since the listing has nothing left to mute.
        if (!session.muted)
            TRY(catalog.set_mute(session.identity, true));
    }
    return {};
}

Result<void> restore_session_originals(ControlState& state, SessionCatalog& catalog, HelperJournal& journal) {
    std::vector<std::string> failures;
    auto const snapshot = state.originals;
    for (auto const& [identity, muted] : snapshot) {
        // Gone counts as given back: an application that closed must not keep every later
        // restore failing.
        if (auto set = catalog.set_mute(identity, muted); !set) {
            failures.push_back(identity + ": " + set.error().text);
            continue;
        }
        if (auto forgotten = forget(state, journal, identity); !forgotten)
            failures.push_back(identity + ": " + forgotten.error().text);
    }
    if (failures.empty())
        return {};
    std::string joined;
    for (auto const& failure : failures) {
        if (!joined.empty())
            joined += "; ";
        joined += failure;
    }
    return fail(joined);
}

} // namespace vrel::audio
