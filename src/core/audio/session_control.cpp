#include "core/audio/session_control.h"

#include "core/audio/journal_file.h"

#include <optional>
#include <vector>

namespace vrel::audio {

namespace {

std::string joined(std::vector<std::string> const& items) {
    std::string text;
    for (auto const& item : items) {
        if (!text.empty())
            text += "; ";
        text += item;
    }
    return text;
}

// Sessions seen for the first time go into the journal on disk, all in one durable write,
// before any of them is touched; then into memory. A failed write leaves both as they were.
Result<void> remember(ControlState& state, HelperJournal& journal, std::vector<SessionInfo const*> const& sessions) {
    auto& map = journal.record.originals;
    std::vector<std::string> inserted;
    for (auto const* session : sessions)
        if (map.try_emplace(session->identity, session->muted).second)
            inserted.push_back(session->identity);
    if (auto written = write_journal(journal.path, journal.record); !written) {
        for (auto const& identity : inserted)
            map.erase(identity);
        return written;
    }
    for (auto const* session : sessions)
        state.originals[session->identity] = session->muted;
    return {};
}

} // namespace

Result<void> capture_session_originals(ControlState& state, SessionCatalog& catalog, HelperJournal& journal) {
    if (state.tokens.empty())
        return {};
    auto const sessions = TRY(catalog.enumerate());
    std::vector<SessionInfo const*> first_sight;
    for (auto const& session : sessions)
        if (!state.originals.contains(session.identity))
            first_sight.push_back(&session);
    if (!first_sight.empty())
        TRY(remember(state, journal, first_sight));
    for (auto const& session : sessions) {
        // A stream that ended since the listing has nothing left to mute (Gone is no error).
        if (!session.muted)
            TRY(catalog.set_mute(session.identity, true));
    }
    return {};
}

Result<void> restore_session_originals(ControlState& state, SessionCatalog& catalog, HelperJournal& journal) {
    std::vector<std::string> failures;
    std::vector<std::pair<std::string, bool>> given_back;
    for (auto const& [identity, muted] : state.originals) {
        // Gone counts as given back: an application that closed must not keep every later
        // restore failing.
        if (auto set = catalog.set_mute(identity, muted); !set)
            failures.push_back(identity + ": " + set.error().text);
        else
            given_back.emplace_back(identity, muted);
    }
    if (!given_back.empty()) {
        // The sessions are back on the server; now they leave the journal, in one write.
        auto& map = journal.record.originals;
        std::vector<std::pair<std::string, bool>> removed;
        for (auto const& [identity, muted] : given_back) {
            if (auto entry = map.find(identity); entry != map.end()) {
                removed.emplace_back(identity, entry->second);
                map.erase(entry);
            }
        }
        if (auto written = write_journal(journal.path, journal.record); !written) {
            for (auto const& [identity, value] : removed)
                map[identity] = value;
            for (auto const& [identity, muted] : given_back)
                failures.push_back(identity + ": " + written.error().text);
        } else {
            for (auto const& [identity, muted] : given_back)
                state.originals.erase(identity);
        }
    }
    if (failures.empty())
        return {};
    return fail(joined(failures));
}

} // namespace vrel::audio
