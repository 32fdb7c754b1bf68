// Recovery of the journals that dead helper runs left, including runs stopped at chosen points.

#include "core/audio/journal_file.h"
#include "core/audio/journal_recovery.h"
#include "core/audio/session_control.h"
#include "platform/fake/fake_audio_backend.h"
#include "platform/fake/fake_process_table.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vrel::audio {
namespace {

using fake::FakeAudioBackend;
using fake::FakeProcessTable;
using vrel::test::TempFolder;

// HELPER is the pid the recovering helper's fake process table is built with. A journal under this
// pid counts as its own, so it is passed over.
constexpr std::uint32_t HELPER = 100;
constexpr std::uint32_t DESKTOP = 50;
// DEAD_HELPER owns the journals under test. Most tests leave it out of the process table, so its
// journals count as dead.
constexpr std::uint32_t DEAD_HELPER = 200;

// Builds a journal record owned by pid and start time, with DESKTOP as the third owner field.
// originals maps each session key to its original mute state.
std::string record_text(std::uint32_t pid, std::uint64_t started, std::map<std::string, bool> originals) {
    JournalRecord record;
    record.owner = {pid, started, DESKTOP};
    record.originals = std::move(originals);
    return serialize_record(record);
}

class Recovery : public testing::Test {
protected:
    // processes and backend are declared before catalog, so they already exist when catalog is
    // built from references to them.
    Recovery() : processes(HELPER), catalog(backend, processes, DESKTOP) {}

    // The file name active-<pid>-7.json uses the same pid and start time 7 as the record inside
    // it.
    void write_dead_journal(std::map<std::string, bool> originals, std::uint32_t pid = DEAD_HELPER) {
        folder.write("active-" + std::to_string(pid) + "-7.json", record_text(pid, 7, std::move(originals)));
    }
    // Reads the dead journal back after recovery to see which sessions it still lists.
    std::map<std::string, bool> dead_journal(std::uint32_t pid = DEAD_HELPER) {
        return deserialize_record(folder.read("active-" + std::to_string(pid) + "-7.json")).value().originals;
    }
    Result<void> recover() { return recover_journals(folder.path(), catalog, processes); }
    Result<void> acknowledge() { return acknowledge_journals(folder.path(), catalog, processes); }

    TempFolder folder;
    FakeAudioBackend backend;
    FakeProcessTable processes;
    SessionCatalog catalog;
};

// A missing folder makes recovery succeed without asking the backend for sessions. Acknowledge, by
// contrast, fails with the operating system's not-found text.
TEST_F(Recovery, without_a_folder_succeeds_without_listing_sessions) {
    EXPECT_TRUE(recover_journals(folder.file("absent"), catalog, processes).has_value());
    EXPECT_EQ(backend.listing_count(), 0);
    auto acknowledged = acknowledge_journals(folder.file("absent"), catalog, processes);
    ASSERT_FALSE(acknowledged.has_value());
    EXPECT_EQ(acknowledged.error().text, "No such file or directory (os error 2)");
}

// Trace: a and b exist and are muted, while the journal says all three were unmuted. Recover
// unmutes a and b and drops them from the journal. "gone" stays behind, so the error counts 1
// session. Acknowledge then deletes the journal, and a second recover finds nothing.
TEST_F(Recovery, sets_live_sessions_back_counts_vanished_ones_and_acknowledge_drops_them) {
    backend.add_stream("a", 300, true);
    backend.add_stream("b", 301, true);
    write_dead_journal({{"a", false}, {"b", false}, {"gone", false}});

    auto recovered = recover();
    ASSERT_FALSE(recovered.has_value());
    EXPECT_EQ(recovered.error().text, recovery_required_text(1));
    EXPECT_EQ(recovered.error().text,
              "AUDIO_RECOVERY_REQUIRED:1 sessões de áudio mudaram após uma interrupção. Confira e restaure o áudio "
              "dos aplicativos no mixer do Windows e confirme abaixo.");
    EXPECT_EQ(backend.muted("a"), false);
    EXPECT_EQ(backend.muted("b"), false);
    EXPECT_EQ(dead_journal(), (std::map<std::string, bool>{{"gone", false}}));

    ASSERT_TRUE(acknowledge().has_value());
    EXPECT_EQ(folder.names(), std::vector<std::string>{});
    EXPECT_TRUE(recover().has_value());
}

// Once every listed session has been set back, nothing is left to confirm, so the journal file is
// deleted and recovery succeeds.
TEST_F(Recovery, deletes_a_journal_whose_sessions_all_came_back) {
    backend.add_stream("a", 300, true);
    write_dead_journal({{"a", false}});
    EXPECT_TRUE(recover().has_value());
    EXPECT_EQ(folder.names(), std::vector<std::string>{});
}

// The count adds up vanished sessions across files: x from pid 200 plus y from pid 201 gives 2.
TEST_F(Recovery, counts_vanished_sessions_over_all_dead_journals) {
    write_dead_journal({{"x", false}}, 200);
    write_dead_journal({{"y", true}}, 201);
    auto recovered = recover();
    ASSERT_FALSE(recovered.has_value());
    EXPECT_TRUE(recovered.error().text.starts_with("AUDIO_RECOVERY_REQUIRED:2 sessões")) << recovered.error().text;
}

// The text gives the vanished count first, then "; " and the backend's failure. Both entries stay
// in the journal, because a failed setting is not dropped.
TEST_F(Recovery, reports_a_vanished_session_then_a_failed_setting) {
    backend.add_stream("a", 300, true);
    backend.fail_mute("a", "Core Audio: recusado");
    write_dead_journal({{"a", false}, {"gone", false}});
    auto recovered = recover();
    ASSERT_FALSE(recovered.has_value());
    EXPECT_EQ(recovered.error().text, recovery_required_text(1) + "; Core Audio: recusado");
    EXPECT_EQ(dead_journal().size(), 2u);
}

// An empty journal does not fail recovery, but its file stays until acknowledge removes it.
TEST_F(Recovery, leaves_an_empty_journal_to_acknowledge) {
    write_dead_journal({});
    EXPECT_TRUE(recover().has_value());
    EXPECT_EQ(folder.names().size(), 1u);
    EXPECT_TRUE(acknowledge().has_value());
    EXPECT_EQ(folder.names(), std::vector<std::string>{});
}

// pid 200 is running with the journal's start time 7, and the second journal belongs to HELPER
// itself. Both files are left alone, and "a" stays muted.
TEST_F(Recovery, passes_over_journals_of_running_helpers) {
    backend.add_stream("a", 300, true);
    processes.add(DEAD_HELPER, {.started = 7, .name = "vrel-quivra"}); // alive after all
    write_dead_journal({{"a", false}});
    folder.write("active-100-1000.json", record_text(HELPER, 1000, {{"a", false}})); // this helper's own
    EXPECT_TRUE(recover().has_value());
    EXPECT_TRUE(acknowledge().has_value());
    EXPECT_EQ(backend.muted("a"), true);
    EXPECT_EQ(folder.names().size(), 2u);
}

struct OwnerCase {
    std::string name;
    std::function<void(FakeProcessTable&)> arrange;
};
std::ostream& operator<<(std::ostream& out, OwnerCase const& c) { return out << c.name; }

class DeadOwners : public Recovery, public testing::WithParamInterface<OwnerCase> {};

// An owner counts as dead when it is absent, when it has exited, or when its pid runs with a
// different start time (99 against the journal's 7).
TEST_P(DeadOwners, have_their_journal_recovered) {
    GetParam().arrange(processes);
    backend.add_stream("a", 300, true);
    write_dead_journal({{"a", false}});
    EXPECT_TRUE(recover().has_value());
    EXPECT_EQ(backend.muted("a"), false);
    EXPECT_EQ(folder.names(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeadOwners,
    testing::Values(OwnerCase{"absent", [](auto&) {}},
                    OwnerCase{"exited", [](auto& p) { p.add(DEAD_HELPER, {.started = 7, .status = ProcessStatus::Exited}); }},
                    OwnerCase{"id_reused_later", [](auto& p) { p.add(DEAD_HELPER, {.started = 99}); }}),
    [](auto const& info) { return info.param.name; });

// An owner whose state cannot be read (a /proc mounted with hidepid, say) may be a helper that is
// still announcing: its journal is not touched, and the scan ends with the text.
TEST_F(Recovery, an_owner_whose_state_cannot_be_read_ends_the_scan_with_its_text) {
    backend.add_stream("a", 300, true);
    processes.add(DEAD_HELPER, {.started = 7});
    processes.make_unreadable(DEAD_HELPER);
    write_dead_journal({{"a", false}});
    auto const recovered = recover();
    auto const acknowledged = acknowledge();
    ASSERT_FALSE(recovered.has_value());
    ASSERT_FALSE(acknowledged.has_value());
    EXPECT_EQ(recovered.error().text, "Permission denied");
    EXPECT_EQ(acknowledged.error().text, "Permission denied");
    EXPECT_EQ(dead_journal(), (std::map<std::string, bool>{{"a", false}}));
    // Neither call touched the backend, so no mute call was recorded.
    EXPECT_TRUE(backend.mute_calls().empty());
}

struct BadEntryCase {
    std::string name;
    std::function<void(TempFolder const&)> arrange;
    std::string recover_error;     // exact, or a prefix ending in "…"
    std::string acknowledge_error; // the same
};
std::ostream& operator<<(std::ostream& out, BadEntryCase const& c) { return out << c.name; }

// Uses the same prefix rule as the response table: a trailing "…" makes the expected text a
// prefix.
void expect_text(Result<void> const& result, std::string const& expected) {
    ASSERT_FALSE(result.has_value());
    if (expected.ends_with("…"))
        EXPECT_TRUE(result.error().text.starts_with(expected.substr(0, expected.size() - 3))) << result.error().text;
    else
        EXPECT_EQ(result.error().text, expected);
}

class BadEntries : public Recovery, public testing::WithParamInterface<BadEntryCase> {};

// Session "a" exists, but one bad entry stops both calls before any mute, and the folder listing
// must stay exactly as it was.
TEST_P(BadEntries, end_the_scan_with_their_text_and_change_nothing) {
    backend.add_stream("a", 300, true);
    GetParam().arrange(folder);
    auto const before = folder.names();
    expect_text(recover(), GetParam().recover_error);
    expect_text(acknowledge(), GetParam().acknowledge_error);
    EXPECT_EQ(backend.mute_calls().size(), 0u);
    EXPECT_EQ(folder.names(), before);
}

// A valid dead record that the rows cut short, extend or alter.
std::string const GOOD = record_text(DEAD_HELPER, 7, {{"[\"a\",\"1\"]", false}});

// Recover prefixes the reader's parse errors with "Diário de áudio inválido: ", while acknowledge
// reports them bare. A version mismatch and any entry that is not a regular file give fixed texts
// from both calls.
INSTANTIATE_TEST_SUITE_P(
    Table, BadEntries,
    testing::Values(
        BadEntryCase{"truncated", [](auto const& f) { f.write("active-200-7.json", GOOD.substr(0, GOOD.size() / 2)); },
                     "Diário de áudio inválido: syntax error…", "syntax error…"},
        BadEntryCase{"corrupted", [](auto const& f) { f.write("active-200-7.json", "\x01garbage"); },
                     "Diário de áudio inválido: …", "syntax error…"},
        BadEntryCase{"extra_member",
                     [](auto const& f) { f.write("active-200-7.json", GOOD.substr(0, GOOD.size() - 1) + ",\"x\":1}"); },
                     "Diário de áudio inválido: unknown field `x`…", "unknown field `x`…"},
        BadEntryCase{"text_after_the_record", [](auto const& f) { f.write("active-200-7.json", GOOD + " x"); },
                     "Diário de áudio inválido: trailing characters at line 1 column …",
                     "trailing characters at line 1 column …"},
        BadEntryCase{"version_2",
                     [](auto const& f) {
                         auto text = GOOD;
                         // 11 is the length of "\"version\":1", so only the digit changes and the
                         // rest of the record stays valid.
                         text.replace(text.find("\"version\":1"), 11, "\"version\":2");
                         f.write("active-200-7.json", text);
                     },
                     INCOMPATIBLE_JOURNAL_VERSION, INCOMPATIBLE_JOURNAL_VERSION},
        BadEntryCase{"folder", [](auto const& f) { std::filesystem::create_directory(f.file("active-200-7.json")); },
                     UNEXPECTED_ENTRY, UNEXPECTED_ENTRY},
        BadEntryCase{"fifo", [](auto const& f) { ASSERT_EQ(::mkfifo(f.file("active-200-7.json").c_str(), 0600), 0); },
                     UNEXPECTED_ENTRY, UNEXPECTED_ENTRY},
        BadEntryCase{"symbolic_link",
                     [](auto const& f) {
                         // The link points at a valid record, yet the link is refused as an
                         // unexpected entry.
                         f.write("elsewhere", GOOD);
                         std::filesystem::create_symlink(f.file("elsewhere"), f.file("active-200-7.json"));
                     },
                     UNEXPECTED_ENTRY, UNEXPECTED_ENTRY}),
    [](auto const& info) { return info.param.name; });

// A name ending in .pending is not read as a journal, so its broken content stops neither call.
TEST_F(Recovery, ignores_a_leftover_temporary_file) {
    folder.write("active-200-7.json.pending", "{broken");
    EXPECT_TRUE(recover().has_value());
    EXPECT_TRUE(acknowledge().has_value());
}

// A run stopped at a chosen point: the fake server throws this from set_mute, which unwinds the
// helper's work exactly where a kill -9 would have stopped it.
struct SimulatedCrash {};

class Crash : public testing::Test {
protected:
    // Plays the helper that died: its table and its journal path and owner all use pid 200 with
    // start time 7. The later recovery, run as HELPER with an empty table, therefore sees that
    // journal as dead.
    struct DeadRun {
        DeadRun(FakeAudioBackend& backend, std::string const& folder)
            : processes(DEAD_HELPER, 7), catalog(backend, processes, DESKTOP) {
            journal.path = join_path(folder, "active-200-7.json");
            journal.record.owner = {DEAD_HELPER, 7, DESKTOP};
            state.tokens.insert("call");
        }
        FakeProcessTable processes;
        SessionCatalog catalog;
        ControlState state;
        HelperJournal journal;
    };

    // The counter sits behind a shared_ptr, so every copy of the hook counts the same calls. The
    // hook runs before the mute takes effect, so the throwing call changes nothing.
    void crash_at_mute_call(int call) {
        auto count = std::make_shared<int>(0);
        backend.set_before_mute([count, call](auto const&) {
            if (++*count == call)
                throw SimulatedCrash{};
        });
    }

    // A new helper's recovery: everything back as it was before the first call, no journal.
    void expect_recovery_restores_everything() {
        // The hook is cleared first, so recovery's own mute calls do not throw. Afterwards a and c
        // must be unmuted again and b muted, as before capture.
        backend.set_before_mute(nullptr);
        FakeProcessTable processes(HELPER);
        SessionCatalog catalog(backend, processes, DESKTOP);
        ASSERT_TRUE(recover_journals(folder.path(), catalog, processes).has_value());
        EXPECT_EQ(backend.muted("a"), false);
        EXPECT_EQ(backend.muted("b"), true);
        EXPECT_EQ(backend.muted("c"), false);
        EXPECT_EQ(folder.names(), std::vector<std::string>{});
    }

    TempFolder folder;
    FakeAudioBackend backend;
};

// The first mute call throws, so the journal exists but nothing is muted. Recovery must still
// finish and delete the journal.
TEST_F(Crash, after_the_journal_is_written_and_before_any_mute) {
    backend.add_stream("a", 300);
    backend.add_stream("b", 301, true);
    backend.add_stream("c", 302);
    DeadRun run(backend, folder.path());
    crash_at_mute_call(1);
    EXPECT_THROW((void)capture_session_originals(run.state, run.catalog, run.journal), SimulatedCrash);
    EXPECT_EQ(backend.muted("a"), false);
    expect_recovery_restores_everything();
}

// The second mute call throws after the first took effect, leaving a muted and c not.
TEST_F(Crash, between_two_mutes) {
    backend.add_stream("a", 300);
    backend.add_stream("b", 301, true);
    backend.add_stream("c", 302);
    DeadRun run(backend, folder.path());
    crash_at_mute_call(2);
    EXPECT_THROW((void)capture_session_originals(run.state, run.catalog, run.journal), SimulatedCrash);
    EXPECT_EQ(backend.muted("a"), true);
    EXPECT_EQ(backend.muted("c"), false);
    expect_recovery_restores_everything();
}

// After capture succeeds, b is unmuted from outside and restore crashes at its second mute call.
// Recovery must put b back to the muted state recorded at capture.
TEST_F(Crash, during_a_restore) {
    backend.add_stream("a", 300);
    backend.add_stream("b", 301, true);
    backend.add_stream("c", 302);
    DeadRun run(backend, folder.path());
    ASSERT_TRUE(capture_session_originals(run.state, run.catalog, run.journal).has_value());
    backend.set_muted_externally("b", false); // someone unmuted it during the call
    run.state.tokens.clear();
    crash_at_mute_call(2);
    EXPECT_THROW((void)restore_session_originals(run.state, run.catalog, run.journal), SimulatedCrash);
    backend.set_muted_externally("b", false);
    expect_recovery_restores_everything();
}

// Session c ends after capture, so recovery sets a back but counts c as vanished. Only acknowledge
// removes the journal.
TEST_F(Crash, while_a_session_has_since_ended_needs_acknowledgement) {
    backend.add_stream("a", 300);
    backend.add_stream("c", 302);
    DeadRun run(backend, folder.path());
    ASSERT_TRUE(capture_session_originals(run.state, run.catalog, run.journal).has_value());
    backend.end_stream("c");

    FakeProcessTable processes(HELPER);
    SessionCatalog catalog(backend, processes, DESKTOP);
    auto recovered = recover_journals(folder.path(), catalog, processes);
    ASSERT_FALSE(recovered.has_value());
    EXPECT_EQ(recovered.error().text, recovery_required_text(1));
    EXPECT_EQ(backend.muted("a"), false);
    ASSERT_TRUE(acknowledge_journals(folder.path(), catalog, processes).has_value());
    EXPECT_EQ(folder.names(), std::vector<std::string>{});
}

} // namespace
} // namespace vrel::audio
