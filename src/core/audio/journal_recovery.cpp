/*
 * Finds the journals of dead helper runs and repairs them. Both entry points list the journal
 * names and pass each one to inspect, which reads, parses, checks the version and judges whether
 * the owner is alive. Each dead journal's identities are then compared with the live sessions from
 * the catalog. recover_journals sets live sessions back and joins the missing count and
 * per-session errors into one failure; acknowledge_journals drops the gone entries. A read, parse,
 * liveness or write failure ends the scan at once, leaving the later journals unvisited.
 */
#include "core/audio/journal_recovery.h"

#include "core/audio/io_error.h"
#include "core/audio/journal_file.h"

#include <cerrno>
#include <optional>
#include <unordered_set>
#include <vector>

namespace vrel::audio {

namespace {

// Prefixed wraps a parse error in journal_parse_error's text, as recover_journals uses; ReaderText
// returns the reader's text unchanged, as acknowledge_journals uses.
enum class ParseErrorStyle { Prefixed, ReaderText };

struct DeadJournal {
    std::string path;
    JournalRecord record;
};

// The checks both scans make of one entry; nullopt for a journal whose owner is alive.
Result<std::optional<DeadJournal>> inspect(std::string const& directory, std::string const& name,
                                           ProcessTable& processes, ParseErrorStyle style) {
    auto content = TRY(read_journal_file(directory, name));
    auto record = deserialize_record(content);
    if (!record) {
        if (style == ParseErrorStyle::Prefixed)
            return fail(journal_parse_error(record.error().text));
        return fail(record.error().text);
    }
    // A journal of another version is refused rather than skipped, which ends the whole scan.
    if (record->version != JOURNAL_VERSION)
        return fail(INCOMPATIBLE_JOURNAL_VERSION);
    if (TRY(is_owner_alive(processes, record->owner)))
        return std::nullopt;
    return DeadJournal{join_path(directory, name), std::move(*record)};
}

std::unordered_set<std::string> live_set(std::vector<SessionInfo> const& sessions) {
    std::unordered_set<std::string> live;
    for (auto const& session : sessions)
        live.insert(session.identity);
    return live;
}

struct RecoveryTally {
    int missing = 0;
    std::vector<std::string> errors;
};

// Sets the live entries of a dead run's journal back, one rewrite each; counts the others.
Result<void> recover_one(DeadJournal& journal, std::unordered_set<std::string> const& live, SessionCatalog& catalog,
                         RecoveryTally& tally) {
    // The loop walks a copy because it erases from journal.record.originals as it goes.
    auto const entries = journal.record.originals;
    for (auto const& [identity, muted] : entries) {
        if (!live.contains(identity)) {
            ++tally.missing;
            continue;
        }
        auto set = catalog.set_mute(identity, muted);
        if (!set) {
            // A failed set_mute keeps the entry in the journal and the scan goes on; the text
            // joins the final error.
            tally.errors.push_back(set.error().text);
            continue;
        }
        if (*set == MuteOutcome::Gone) {
            // It ended between the listing and now: it is missing like the others.
            ++tally.missing;
            continue;
        }
        // Rewriting after each restored session means an interruption midway leaves only the
        // unrestored entries on disk. When the last entry is erased, write_journal deletes the
        // file.
        journal.record.originals.erase(identity);
        TRY(write_journal(journal.path, journal.record));
    }
    return {};
}

} // namespace

std::string recovery_required_text(int missing) {
    return std::string(RECOVERY_REQUIRED_MARKER) + std::to_string(missing) +
           " sessões de áudio mudaram após uma interrupção. Confira e restaure o áudio dos aplicativos no mixer "
           "do Windows e confirme abaixo.";
}

Result<bool> is_owner_alive(ProcessTable& processes, JournalOwner const& owner) {
    auto const state = TRY(processes.state(owner.helper_pid));
    // A reused pid has a different start time: pid 412 running since tick 9100 does not own a
    // journal recorded with tick 9000. An Exited zombie counts as dead.
    return state.status == ProcessStatus::Running && state.started == owner.helper_started;
}

Result<void> recover_journals(std::string const& directory, SessionCatalog& catalog, ProcessTable& processes) {
    auto listing = list_journal_names(directory);
    if (!listing) {
        if (listing.error().stage == ListingStage::Open)
            return fail("Não foi possível ler a recuperação de áudio: " + listing.error().text);
        return fail(listing.error().text);
    }
    // No folder means no journals, so there is nothing to do and no error.
    if (!*listing)
        return {};
    auto const live = live_set(TRY(catalog.enumerate()));

    RecoveryTally tally;
    for (auto const& name : **listing) {
        auto journal = TRY(inspect(directory, name, processes, ParseErrorStyle::Prefixed));
        if (journal)
            TRY(recover_one(*journal, live, catalog, tally));
    }

    // The missing count comes first, then each set_mute error, joined with "; ". The failure is
    // returned only after every journal was processed, so the restorations already made stay on
    // disk.
    std::vector<std::string> items;
    if (tally.missing > 0)
        items.push_back(recovery_required_text(tally.missing));
    items.insert(items.end(), tally.errors.begin(), tally.errors.end());
    if (items.empty())
        return {};
    std::string joined;
    for (auto const& item : items) {
        if (!joined.empty())
            joined += "; ";
        joined += item;
    }
    return fail(joined);
}

Result<void> acknowledge_journals(std::string const& directory, SessionCatalog& catalog, ProcessTable& processes) {
    auto const live = live_set(TRY(catalog.enumerate()));
    auto listing = list_journal_names(directory);
    if (!listing)
        return fail(listing.error().text);
    // Here a missing folder is an error with ENOENT's text rather than an empty result.
    if (!*listing)
        return fail(io_error_text(ENOENT));
    for (auto const& name : **listing) {
        auto journal = TRY(inspect(directory, name, processes, ParseErrorStyle::ReaderText));
        if (!journal)
            continue;
        // Live entries stay so a later recovery can restore them. The journal is rewritten even
        // when nothing was dropped, and an empty result deletes it.
        std::erase_if(journal->record.originals, [&](auto const& entry) { return !live.contains(entry.first); });
        TRY(write_journal(journal->path, journal->record));
    }
    return {};
}

} // namespace vrel::audio
