// Which sessions the helper controls, and capture and restore of their mute states against an
// in-memory sound server.

#include "core/audio/journal_file.h"
#include "core/audio/session_catalog.h"
#include "core/audio/session_control.h"
#include "platform/fake/fake_audio_backend.h"
#include "platform/fake/fake_process_table.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace vrel::audio {
namespace {

using fake::FakeAudioBackend;
using fake::FakeProcessTable;
using vrel::test::TempFolder;

// HELPER is the pid the process table reports as its own; DESKTOP is the pid the catalog spares as
// the desktop.
constexpr std::uint32_t HELPER = 100;
constexpr std::uint32_t DESKTOP = 50;

// The case holds a stream owner's pid, the process entry added for it, and whether enumerate
// should list its stream.
struct SpareCase {
    std::string name;
    std::uint32_t pid;
    FakeProcessTable::Process process;
    bool listed;
};
std::ostream& operator<<(std::ostream& out, SpareCase const& c) { return out << c.name; }

class SessionFilter : public testing::TestWithParam<SpareCase> {};

TEST_P(SessionFilter, spares_the_desktop_its_helper_and_their_web_processes) {
    auto const& c = GetParam();
    FakeAudioBackend backend;
    FakeProcessTable processes(HELPER);
    // The fixed tree: 60 is an owned web process under the desktop, 61 and 62 are a child and
    // grandchild of the desktop, and 90 is an owned process outside it.
    processes.add(DESKTOP, {.started = 5, .parent = 1, .name = "vrel-quivra"});
    processes.add(60, {.started = 6, .parent = DESKTOP, .name = "WebKitWebProcess"});    // owned
    processes.add(61, {.started = 6, .parent = DESKTOP, .name = "bash"});                // a child of the desktop
    processes.add(62, {.started = 6, .parent = 61, .name = "bash"});
    processes.add(90, {.started = 6, .parent = 1, .name = "launcher"});                  // an owned process elsewhere
    // The desktop is already in the table and the helper is the table's own pid, so neither gets a
    // second entry.
    if (c.pid != DESKTOP && c.pid != HELPER)
        processes.add(c.pid, c.process);
    SessionCatalog catalog(backend, processes, DESKTOP);
    catalog.add_owned({60, 90});
    backend.add_stream("s", c.pid);
    auto listed = catalog.enumerate();
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->size(), c.listed ? 1u : 0u);
}

// A WebKit web, network or GPU process is spared when any ancestor, however many levels up, is the
// desktop or an owned process. The name must match its case exactly. Any other child of the
// desktop is listed, and so is a process whose table entry has an empty name.
INSTANTIATE_TEST_SUITE_P(
    Table, SessionFilter,
    testing::Values(
        SpareCase{"the_desktop", DESKTOP, {}, false},
        SpareCase{"the_helper", HELPER, {}, false},
        SpareCase{"an_owned_process", 60, {.parent = DESKTOP, .name = "WebKitWebProcess"}, false},
        SpareCase{"web_process_child_of_desktop", 70, {.parent = DESKTOP, .name = "WebKitWebProcess"}, false},
        SpareCase{"network_process_grandchild", 71, {.parent = 62, .name = "WebKitNetworkProcess"}, false},
        SpareCase{"gpu_process_child_of_owned", 72, {.parent = 90, .name = "WebKitGPUProcess"}, false},
        SpareCase{"web_process_of_another_browser", 73, {.parent = 1, .name = "WebKitWebProcess"}, true},
        SpareCase{"other_child_of_desktop", 74, {.parent = DESKTOP, .name = "paplay"}, true},
        SpareCase{"name_in_other_case", 75, {.parent = DESKTOP, .name = "webkitwebprocess"}, true},
        SpareCase{"a_player", 76, {.parent = 1, .name = "mpv"}, true},
        SpareCase{"process_already_gone", 77, {.parent = 1, .name = ""}, true}),
    [](auto const& info) { return info.param.name; });

TEST(SessionFilter, forgets_owned_processes_when_cleared) {
    FakeAudioBackend backend;
    FakeProcessTable processes(HELPER);
    SessionCatalog catalog(backend, processes, DESKTOP);
    // Pid 60 has no table entry here, so only its owned mark keeps its stream out of the listing.
    catalog.add_owned({60});
    backend.add_stream("s", 60);
    EXPECT_TRUE(catalog.enumerate()->empty());
    catalog.clear_owned();
    EXPECT_EQ(catalog.enumerate()->size(), 1u);
}

TEST(SessionMute, only_reaches_sessions_that_a_listing_produced) {
    FakeAudioBackend backend;
    FakeProcessTable processes(HELPER);
    SessionCatalog catalog(backend, processes, DESKTOP);
    backend.add_stream("s", 300);
    // set_mute is refused with SESSION_NOT_FOUND until a listing has produced the session. Once
    // the stream has ended it reports Gone instead of an error.
    auto unknown = catalog.set_mute("s", true);
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().text, SESSION_NOT_FOUND);
    ASSERT_TRUE(catalog.enumerate().has_value());
    EXPECT_EQ(catalog.set_mute("s", true), MuteOutcome::Set);
    backend.end_stream("s");
    EXPECT_EQ(catalog.set_mute("s", false), MuteOutcome::Gone);
}

class Control : public testing::Test {
protected:
    // The journal path follows journal_file_name for helper_pid 100 and helper_started 1000. The
    // "call" token is what lets a capture act.
    Control() : processes(HELPER), catalog(backend, processes, DESKTOP) {
        journal.path = join_path(folder.path(), "active-100-1000.json");
        journal.record.owner = {HELPER, 1000, DESKTOP};
        state.tokens.insert("call");
    }
    std::optional<JournalRecord> journal_on_disk() {
        if (!folder.exists("active-100-1000.json"))
            return std::nullopt;
        // value() throws if the text on disk cannot be read, which turns a bad journal into a test
        // failure.
        return deserialize_record(folder.read("active-100-1000.json")).value();
    }

    TempFolder folder;
    FakeAudioBackend backend;
    FakeProcessTable processes;
    // Members are built in declaration order, so backend and processes must stay above catalog,
    // which is built from references to them.
    SessionCatalog catalog;
    ControlState state;
    HelperJournal journal;
};

TEST_F(Control, capture_without_a_token_touches_nothing) {
    state.tokens.clear();
    backend.add_stream("a", 300);
    EXPECT_TRUE(capture_session_originals(state, catalog, journal).has_value());
    // With no token, capture never even lists the sessions.
    EXPECT_EQ(backend.listing_count(), 0);
    EXPECT_TRUE(state.originals.empty());
}

TEST_F(Control, capture_journals_every_state_before_its_first_mute) {
    backend.add_stream("a", 300);
    backend.add_stream("b", 301, true);
    backend.add_stream("c", 302);
    std::vector<std::map<std::string, bool>> journal_at_each_mute;
    // The hook runs before each mute and snapshots the journal on disk, which shows what was saved
    // before that session changed.
    backend.set_before_mute([&](auto const&) { journal_at_each_mute.push_back(journal_on_disk()->originals); });

    ASSERT_TRUE(capture_session_originals(state, catalog, journal).has_value());

    std::map<std::string, bool> const originals = {{"a", false}, {"b", true}, {"c", false}};
    EXPECT_EQ(state.originals, originals);
    EXPECT_EQ(journal_on_disk()->originals, originals);
    // The muted session was not set; every state was on disk before the first mute.
    EXPECT_EQ(backend.mute_calls(), (std::vector<FakeAudioBackend::MuteCall>{{"a", true}, {"c", true}}));
    ASSERT_EQ(journal_at_each_mute.size(), 2u);
    EXPECT_EQ(journal_at_each_mute[0], originals);
    EXPECT_EQ(journal_at_each_mute[1], originals);
    EXPECT_EQ(backend.muted("a"), true);
    EXPECT_EQ(backend.muted("c"), true);
}

TEST_F(Control, capture_mutes_again_what_was_unmuted_and_keeps_the_first_state) {
    backend.add_stream("a", 300);
    ASSERT_TRUE(capture_session_originals(state, catalog, journal).has_value());
    backend.set_muted_externally("a", false);
    // A session unmuted from outside between captures is muted again, while its entry keeps the
    // state first recorded.
    ASSERT_TRUE(capture_session_originals(state, catalog, journal).has_value());
    EXPECT_EQ(backend.muted("a"), true);
    EXPECT_EQ(state.originals.at("a"), false);
}

TEST_F(Control, restore_gives_back_every_state_and_removes_the_journal) {
    backend.add_stream("a", 300);
    backend.add_stream("b", 301, true);
    ASSERT_TRUE(capture_session_originals(state, catalog, journal).has_value());
    state.tokens.clear();
    ASSERT_TRUE(restore_session_originals(state, catalog, journal).has_value());
    EXPECT_EQ(backend.muted("a"), false);
    // Restore sets each session back to its recorded state, deletes the journal file and leaves no
    // .pending behind.
    EXPECT_EQ(backend.muted("b"), true); // muted before the call, muted after it
    EXPECT_TRUE(state.originals.empty());
    EXPECT_FALSE(journal_on_disk().has_value());
    EXPECT_EQ(folder.names(), std::vector<std::string>{});
}

TEST_F(Control, a_session_that_ended_counts_as_given_back) {
    backend.add_stream("a", 300);
    backend.add_stream("b", 301);
    ASSERT_TRUE(capture_session_originals(state, catalog, journal).has_value());
    backend.end_stream("a");
    ASSERT_TRUE(restore_session_originals(state, catalog, journal).has_value());
    // A session that ended counts as given back: its entry is dropped, and the journal is deleted
    // once no entries remain.
    EXPECT_TRUE(state.originals.empty());
    EXPECT_FALSE(journal_on_disk().has_value());
}

TEST_F(Control, a_failed_journal_write_leaves_new_sessions_unrecorded_and_untouched) {
    backend.add_stream("a", 300);
    backend.add_stream("b", 301);
    ASSERT_TRUE(capture_session_originals(state, catalog, journal).has_value());
    backend.add_stream("c", 302);
    backend.add_stream("d", 303);
    // The temporary name is taken by a folder: the next write fails.
    std::filesystem::create_directory(folder.file("active-100-1000.json.pending"));
    auto captured = capture_session_originals(state, catalog, journal);
    ASSERT_FALSE(captured.has_value());
    EXPECT_TRUE(captured.error().text.starts_with("Não foi possível gravar a recuperação de áudio: "));
    EXPECT_EQ(state.originals, (std::map<std::string, bool>{{"a", false}, {"b", false}}));
    EXPECT_EQ(journal.record.originals, state.originals);
    EXPECT_EQ(journal_on_disk()->originals, state.originals);
    EXPECT_EQ(backend.muted("a"), true);
    EXPECT_EQ(backend.muted("c"), false);
    EXPECT_EQ(backend.muted("d"), false);
}

TEST_F(Control, capture_and_restore_write_the_journal_once_per_step) {
    for (int i = 0; i < 50; ++i)
        backend.add_stream("s" + std::to_string(i), 300 + i);
    int writes = 0;
    std::filesystem::file_time_type last{};
    backend.set_before_mute([&](auto const&) {
        auto now = std::filesystem::last_write_time(journal.path);
        // Counts each change of the journal's modification time seen before a mute. One change
        // over all fifty mutes means one write for the whole capture.
        if (now != last)
            ++writes;
        last = now;
    });
    ASSERT_TRUE(capture_session_originals(state, catalog, journal).has_value());
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(journal_on_disk()->originals.size(), 50u);
    ASSERT_TRUE(restore_session_originals(state, catalog, journal).has_value());
    EXPECT_FALSE(journal_on_disk().has_value());
}

TEST_F(Control, restore_keeps_the_entries_it_cannot_set_and_joins_their_texts) {
    backend.add_stream("a", 300);
    backend.add_stream("b", 301);
    ASSERT_TRUE(capture_session_originals(state, catalog, journal).has_value());
    backend.fail_mute("a", "Core Audio: falhou a");
    backend.fail_mute("b", "Core Audio: falhou b");
    auto restored = restore_session_originals(state, catalog, journal);
    ASSERT_FALSE(restored.has_value());
    // Failures are joined with "; ", each written as "identity: text", in identity order. Entries
    // that could not be set stay in the state and on disk.
    EXPECT_EQ(restored.error().text, "a: Core Audio: falhou a; b: Core Audio: falhou b");
    EXPECT_EQ(state.originals.size(), 2u);
    EXPECT_EQ(journal_on_disk()->originals.size(), 2u);
}

TEST_F(Control, restore_whose_journal_write_fails_repeats_both_steps_later) {
    backend.add_stream("a", 300);
    ASSERT_TRUE(capture_session_originals(state, catalog, journal).has_value());
    // A folder with content at the journal's name: deleting the journal fails.
    std::filesystem::remove(journal.path);
    // A non-empty folder at the journal's path makes deleting it fail. The session has already
    // been unmuted, but its entry stays in both the state and the record.
    std::filesystem::create_directories(journal.path + "/x");
    auto restored = restore_session_originals(state, catalog, journal);
    ASSERT_FALSE(restored.has_value());
    EXPECT_TRUE(restored.error().text.starts_with("a: Não foi possível concluir o diário de restauração: "))
        << restored.error().text;
    EXPECT_EQ(backend.muted("a"), false);
    EXPECT_EQ(state.originals.count("a"), 1u);
    EXPECT_EQ(journal.record.originals.count("a"), 1u);

    std::filesystem::remove_all(journal.path);
    // With the obstacle gone, the kept entry makes the next restore redo both the unmute and the
    // journal removal, which now succeed.
    ASSERT_TRUE(restore_session_originals(state, catalog, journal).has_value());
    EXPECT_TRUE(state.originals.empty());
}

} // namespace
} // namespace vrel::audio
