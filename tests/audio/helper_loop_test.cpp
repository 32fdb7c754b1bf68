// The helper's whole run, driven through its input and output like the desktop drives it, against
// the in-memory platform.

#include "core/audio/audio_control_lock.h"
#include "core/audio/helper_loop.h"
#include "core/audio/helper_protocol.h"
#include "core/audio/journal_record.h"
#include "core/audio/journal_recovery.h"
#include "platform/fake/fake_audio_backend.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_control_lock.h"
#include "platform/fake/fake_process_table.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace vrel::audio {
namespace {

using fake::FakeAudioBackend;
using fake::FakeClock;
using fake::FakeControlLock;
using fake::FakeLockTable;
using fake::FakeProcessTable;
using vrel::test::TempFolder;

// The desktop pid given to every run. Streams of this pid are left unmuted by an acquire, as the
// first loop test checks.
constexpr std::uint32_t DESKTOP = 50;
// The exact line of every successful answer.
constexpr char OK[] = "{\"error\":null}\n";

// Builds the whole line the helper writes for a failure with this text, so tests can compare
// complete answers.
std::string failure(std::string const& text) { return response_line(text); }

// Reads /proc/self/fd. The iterator's own descriptor shows up in this listing and is closed once
// the listing ends.
std::set<int> open_descriptors() {
    std::set<int> fds;
    for (auto const& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        fds.insert(std::stoi(entry.path().filename().string()));
    return fds;
}

// One helper run on its own thread, with pipes in place of its standard input and output.
class Helper {
public:
    // The fake process table knows this pid with 1000 + pid as its second value. For pid 100 that
    // gives 100 and 1100, matching the journal name "active-100-1100.json" and the owner {100,
    // 1100, DESKTOP}. Each helper gets its own lock handle, named after its pid, over the shared
    // lock table, so two helpers contend for one lock.
    Helper(FakeAudioBackend& audio, std::shared_ptr<FakeLockTable> locks, std::string directory, std::uint32_t pid,
           TerminationSignals signals = TerminationSignals::Ignore)
        : m_processes(pid, 1000 + pid), m_lock(std::move(locks), "helper-" + std::to_string(pid)),
          m_platform{audio, m_processes, m_lock, m_clock}, m_directory(std::move(directory)) {
        // With SIGPIPE ignored, a write to a closed output fails with EPIPE instead of ending the
        // process. The broken-pipe test relies on this.
        std::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        // The run reads `m_input_read` and writes `m_output_write`. The test writes
        // `m_input_write` and reads `m_output_read`.
        m_input_read = in[0];
        m_input_write = in[1];
        m_output_read = out[0];
        m_output_write = out[1];
        m_signals = signals;
    }
    // Closing the input first lets the loop see the end of input and return, so the join cannot
    // hang. The helper's own ends are closed only after its thread is gone. `m_output_write` is
    // already -1 if the thread closed it.
    ~Helper() {
        close_input();
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : {m_input_read, m_output_read, m_output_write})
            if (fd >= 0)
                ::close(fd);
    }

    // The thread writes `m_result`. It is read only by finish() or join(), after the thread has
    // been joined.
    void start() {
        m_thread = std::thread([this] {
            m_result = run_helper_loop(m_platform, DESKTOP, m_directory,
                                       HelperStreams{m_input_read, m_output_write, m_signals});
            // The desktop sees the end of the helper's output when the process exits.
            ::close(std::exchange(m_output_write, -1));
        });
    }

    void send(std::string const& bytes) {
        ASSERT_EQ(::write(m_input_write, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // One response line; empty when the output ended.
    std::string read_line() {
        // The line is read one byte at a time, so nothing past the line feed is taken from the
        // pipe. Later lines stay there for the next call.
        std::string line;
        char c;
        while (true) {
            pollfd fd{m_output_read, POLLIN, 0};
            // A safety net against a hung helper, not a timing expectation.
            if (::poll(&fd, 1, 60000) <= 0)
                return "(no answer)";
            // A read of zero bytes means the helper closed its output. The line gathered so far is
            // returned, and it is usually empty.
            if (::read(m_output_read, &c, 1) != 1)
                return line;
            line += c;
            if (c == '\n')
                return line;
        }
    }
    // Sends the request with its line feed and waits for exactly one answer line. This keeps
    // requests and answers paired.
    std::string ask(std::string const& request_line) {
        send(request_line + "\n");
        return read_line();
    }
    std::string ask(Request const& request) { return ask(request_json(request)); }

    // Before start(): the run reads `fd` (which the helper object then owns) instead of its pipe.
    void read_input_from(int fd) {
        ::close(std::exchange(m_input_read, fd));
        // The original pipe's read end was closed by the swap, so its write end is closed here as
        // well. After this, every read the run makes comes from `fd`.
        close_input();
    }
    // Until the reader thread has taken every byte written so far (at most ten seconds).
    void wait_until_input_is_read() {
        // FIONREAD gives the number of bytes still queued in the input pipe. The wait ends as soon
        // as that number is zero or the call fails. It checks every millisecond, for at most 10000
        // tries.
        for (int waited = 0; waited < 10000; ++waited) {
            int unread = 0;
            if (::ioctl(m_input_read, FIONREAD, &unread) != 0 || unread == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Safe to call more than once, because the descriptor is set to -1 once it is closed.
    void close_input() {
        if (m_input_write >= 0)
            ::close(std::exchange(m_input_write, -1));
    }
    // With no reader left, the helper's next write fails with EPIPE.
    void close_output_reader() { ::close(std::exchange(m_output_read, -1)); }
    // finish() ends the run by closing its input. join() is for runs that end by themselves,
    // through a signal, a read error or a failure.
    Result<void> finish() {
        close_input();
        m_thread.join();
        return m_result;
    }
    Result<void> join() {
        m_thread.join();
        return m_result;
    }

    FakeProcessTable& processes() { return m_processes; }
    FakeClock& clock() { return m_clock; }
    FakeControlLock& lock() { return m_lock; }

private:
    FakeProcessTable m_processes;
    FakeControlLock m_lock;
    FakeClock m_clock;
    HelperPlatform m_platform;
    std::string m_directory;
    TerminationSignals m_signals;
    // A value of -1 marks a descriptor that is closed or absent. Each close swaps the descriptor
    // to -1 first, so none is closed twice.
    int m_input_read = -1, m_input_write = -1, m_output_read = -1, m_output_write = -1;
    std::thread m_thread;
    Result<void> m_result;
};

class HelperLoop : public testing::Test {
protected:
    // The journal folder is only a path here. The helper creates it when it starts, and some tests
    // check that it is absent or empty.
    HelperLoop() { directory = folder.file("audio-recovery"); }

    std::unique_ptr<Helper> start_helper(std::uint32_t pid = 100,
                                         TerminationSignals signals = TerminationSignals::Ignore) {
        auto helper = std::make_unique<Helper>(backend, locks, directory, pid, signals);
        helper->start();
        return helper;
    }
    // A folder that does not exist counts as empty. This lets a test check for no journal even if
    // the helper never made the folder.
    std::vector<std::string> journal_names() {
        if (!std::filesystem::exists(directory))
            return {};
        std::vector<std::string> names;
        for (auto const& entry : std::filesystem::directory_iterator(directory))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // value() throws if the file cannot be parsed, which fails the test. The default name is the
    // journal of the pid-100 helper (100 and 1100).
    JournalRecord journal(std::string const& name = "active-100-1100.json") {
        std::ifstream in(directory + "/" + name);
        return deserialize_record(std::string(std::istreambuf_iterator<char>(in), {})).value();
    }

    TempFolder folder;
    std::string directory;
    FakeAudioBackend backend;
    // Every helper in one test shares this table, so their locks contend with each other.
    std::shared_ptr<FakeLockTable> locks = std::make_shared<FakeLockTable>();
};

TEST_F(HelperLoop, acquire_mutes_every_other_session_and_release_gives_them_back) {
    backend.add_stream("player", 300);
    backend.add_stream("already-muted", 301, true);
    backend.add_stream("desktop", DESKTOP);
    backend.add_stream("web-view", 60);
    auto helper = start_helper();

    // Records the journal's contents each time a session is about to be muted. This shows the
    // journal is written before any mute happens.
    std::vector<std::map<std::string, bool>> journal_at_mutes;
    backend.set_before_mute([&](auto const& call) {
        if (call.muted)
            journal_at_mutes.push_back(journal().originals);
    });
    EXPECT_EQ(helper->ask(AcquireRequest{"call-1", {60}}), OK);
    EXPECT_EQ(backend.muted("player"), true);
    EXPECT_EQ(backend.muted("already-muted"), true);
    EXPECT_EQ(backend.muted("desktop"), false);
    EXPECT_EQ(backend.muted("web-view"), false);
    // The originals list each session the helper took over, with its state before. "already-muted"
    // was true and "player" was false. "desktop" has the desktop pid and "web-view" has the owned
    // pid 60, so neither is listed.
    std::map<std::string, bool> const originals = {{"already-muted", true}, {"player", false}};
    EXPECT_EQ(journal().originals, originals);
    // Only one call mutes. "already-muted" needs no mute, so the single call is for "player", and
    // the journal already held both entries at that moment.
    ASSERT_EQ(journal_at_mutes.size(), 1u);
    EXPECT_EQ(journal_at_mutes[0], originals);
    EXPECT_EQ(journal().owner, (JournalOwner{100, 1100, DESKTOP}));
    EXPECT_EQ(locks->holder(), "helper-100");

    EXPECT_EQ(helper->ask(ReleaseRequest{"call-1"}), OK);
    EXPECT_EQ(backend.muted("player"), false);
    // It stays muted, because its recorded original state was muted.
    EXPECT_EQ(backend.muted("already-muted"), true);
    EXPECT_TRUE(journal_names().empty());
    EXPECT_EQ(locks->holder(), std::nullopt);
    EXPECT_TRUE(helper->finish().has_value());
}

TEST_F(HelperLoop, the_same_token_twice_needs_one_release_and_an_unknown_release_is_harmless) {
    backend.add_stream("player", 300);
    auto helper = start_helper();
    // A release for a token never acquired is answered OK and makes no mute call.
    EXPECT_EQ(helper->ask(ReleaseRequest{"never"}), OK);
    EXPECT_TRUE(backend.mute_calls().empty());
    EXPECT_EQ(helper->ask(AcquireRequest{"t", {}}), OK);
    // The second acquire of the same token adds nothing, so the one release below gives everything
    // back.
    EXPECT_EQ(helper->ask(AcquireRequest{"t", {}}), OK);
    EXPECT_EQ(helper->ask(ReleaseRequest{"t"}), OK);
    EXPECT_EQ(backend.muted("player"), false);
    EXPECT_TRUE(helper->finish().has_value());
}

TEST_F(HelperLoop, a_session_unmuted_during_the_call_is_muted_again_by_the_next_pass) {
    backend.add_stream("player", 300);
    auto helper = start_helper();
    EXPECT_EQ(helper->ask(AcquireRequest{"t", {}}), OK);
    backend.set_muted_externally("player", false);
    backend.add_stream("late", 302);
    // A pass follows every answer; the second answer comes after the first one's pass.
    EXPECT_EQ(helper->ask(ReleaseRequest{"other"}), OK);
    EXPECT_EQ(helper->ask(ReleaseRequest{"other"}), OK);
    EXPECT_EQ(backend.muted("player"), true);
    EXPECT_EQ(backend.muted("late"), true);
    // The pass takes over "late" with its state before the mute, which was unmuted. "player" keeps
    // its first original even though it was muted again.
    EXPECT_EQ(journal().originals, (std::map<std::string, bool>{{"late", false}, {"player", false}}));
    EXPECT_TRUE(helper->finish().has_value());
    // The end of input restores both sessions, including "late", which no acquire named.
    EXPECT_EQ(backend.muted("player"), false);
    EXPECT_EQ(backend.muted("late"), false);
}

TEST_F(HelperLoop, the_end_of_input_restores_and_ends_with_success) {
    backend.add_stream("player", 300);
    auto helper = start_helper();
    EXPECT_EQ(helper->ask(AcquireRequest{"t", {}}), OK);
    EXPECT_EQ(backend.muted("player"), true);
    EXPECT_TRUE(helper->finish().has_value());
    EXPECT_EQ(backend.muted("player"), false);
    EXPECT_TRUE(journal_names().empty());
    EXPECT_EQ(locks->holder(), std::nullopt);
}

TEST_F(HelperLoop, sigterm_counts_as_the_end_of_input) {
    backend.add_stream("player", 300);
    auto helper = start_helper(100, TerminationSignals::Watch);
    EXPECT_EQ(helper->ask(AcquireRequest{"t", {}}), OK);
    // SIGTERM goes to the whole test process. The helper watches for it and treats it as the end
    // of input, so join() is used while the input pipe stays open.
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    EXPECT_TRUE(helper->join().has_value());
    EXPECT_EQ(backend.muted("player"), false);
    EXPECT_TRUE(journal_names().empty());
}

TEST_F(HelperLoop, a_termination_signal_is_seen_before_requests_already_queued) {
    backend.add_stream("player", 300);
    // The helper is built without starting it, so the mute hook can be set before the loop runs.
    auto helper = std::make_unique<Helper>(backend, locks, directory, 100, TerminationSignals::Watch);
    bool first = true;
    // While the loop is busy with the acquire, 1000 more requests arrive and then SIGTERM.
    backend.set_before_mute([&](auto const&) {
        // Only the first mute, which belongs to the acquire, queues the requests and raises the
        // signal.
        if (!std::exchange(first, false))
            return;
        std::string lines;
        for (int i = 0; i < 1000; ++i)
            lines += "[\"release\",\"none\"]\n";
        helper->send(lines);
        // All 1000 lines have left the pipe before the signal, so they are already queued inside
        // the helper when it arrives.
        helper->wait_until_input_is_read();
        std::raise(SIGTERM); // handled on this thread before raise returns
    });
    helper->start();
    EXPECT_EQ(helper->ask(AcquireRequest{"t", {}}), OK);
    EXPECT_EQ(helper->read_line(), ""); // no queued request is answered after the signal
    EXPECT_TRUE(helper->join().has_value());
    EXPECT_EQ(backend.muted("player"), false);
    EXPECT_TRUE(journal_names().empty());
}

TEST_F(HelperLoop, an_input_that_cannot_be_read_is_answered_once_and_ends_like_the_end_of_input) {
    auto helper = std::make_unique<Helper>(backend, locks, directory, 100);
    // Reading a directory descriptor fails with EISDIR, so the run's very first read fails.
    helper->read_input_from(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    helper->start();
    EXPECT_EQ(helper->read_line(), failure("Comando de áudio inválido: Is a directory (os error 21)"));
    EXPECT_EQ(helper->read_line(), ""); // the output ends with the helper
    EXPECT_TRUE(helper->join().has_value());
    EXPECT_TRUE(journal_names().empty());
    EXPECT_EQ(locks->holder(), std::nullopt);
}

TEST_F(HelperLoop, a_second_helper_is_refused_until_the_first_has_given_everything_back) {
    backend.add_stream("player", 300);
    auto first = start_helper(100);
    auto second = start_helper(101);
    // Each takes the lock briefly for its start-up recovery; an answer means start-up is over.
    EXPECT_EQ(first->ask(ReleaseRequest{"none"}), OK);
    EXPECT_EQ(second->ask(ReleaseRequest{"none"}), OK);
    // Both start-ups are over, so from here the lock is taken only by acquires. The first helper
    // now holds it.
    EXPECT_EQ(first->ask(AcquireRequest{"a", {}}), OK);
    std::string const refused = failure(ANOTHER_INSTANCE);
    EXPECT_EQ(refused,
              "{\"error\":\"Outra instância do Vrel Quivra está anunciando. Aguarde a chamada terminar e tente "
              "novamente.\"}\n");
    EXPECT_EQ(second->ask(AcquireRequest{"b", {}}), refused);
    // Recover and acknowledge are refused too while another helper holds the lock.
    EXPECT_EQ(second->ask(RecoverRequest{}), refused);
    EXPECT_EQ(second->ask(AcknowledgeRecoveryRequest{}), refused);
    EXPECT_EQ(first->ask(ReleaseRequest{"a"}), OK);
    // The first helper's release freed the lock, so the second can take it now.
    EXPECT_EQ(second->ask(AcquireRequest{"b", {}}), OK);
    EXPECT_EQ(backend.muted("player"), true);
    EXPECT_EQ(second->ask(ReleaseRequest{"b"}), OK);
    EXPECT_EQ(backend.muted("player"), false);
    EXPECT_TRUE(first->finish().has_value());
    EXPECT_TRUE(second->finish().has_value());
}

TEST_F(HelperLoop, a_lock_left_by_a_dead_helper_is_taken_over) {
    backend.add_stream("player", 300);
    FakeControlLock dead(locks, "dead");
    // A handle that is never released stands for a helper that died while holding the lock.
    ASSERT_EQ(dead.try_take(), LockAttempt::Taken);
    auto helper = start_helper();
    EXPECT_EQ(helper->ask(AcquireRequest{"t", {}}), failure(ANOTHER_INSTANCE));
    // After abandon() no one holds the lock, so the retried acquire succeeds.
    locks->abandon(); // the kernel releases the dead owner's lock
    EXPECT_EQ(helper->ask(AcquireRequest{"t", {}}), OK);
    EXPECT_TRUE(helper->finish().has_value());
}

TEST_F(HelperLoop, unreadable_lines_are_answered_one_each_and_pairing_holds) {
    auto helper = start_helper();
    // The operation name is case-sensitive, so the capitalized one is an unknown variant.
    helper->send("{\"operation\":\"Recover\"}\n");
    helper->send("\xff\xfe\n");
    helper->send("\n");
    helper->send("{\"operation\":\"recover\"}\r\n");
    helper->send("[\"release\",\"x\"]"); // the last line, without its line feed
    auto unknown = helper->read_line();
    EXPECT_TRUE(unknown.starts_with("{\"error\":\"Comando de áudio inválido: unknown variant `Recover`")) << unknown;
    EXPECT_EQ(helper->read_line(), failure("Comando de áudio inválido: stream did not contain valid UTF-8"));
    auto empty = helper->read_line();
    EXPECT_TRUE(empty.starts_with("{\"error\":\"Comando de áudio inválido: syntax error")) << empty;
    // The fourth line ended in a carriage return before its line feed, and it was still accepted
    // as a recover.
    EXPECT_EQ(helper->read_line(), OK);
    helper->close_input();
    // The last line has no line feed. It is handled only after the input ends, and it is answered
    // OK.
    EXPECT_EQ(helper->read_line(), OK);
    EXPECT_EQ(helper->read_line(), ""); // the output ends with the helper
    EXPECT_TRUE(helper->join().has_value());
}

TEST_F(HelperLoop, recovers_a_dead_runs_journal_when_it_starts) {
    // The dead run's journal says "player" was unmuted before that run took it over. It is muted
    // now, so the start-up recovery has to unmute it.
    backend.add_stream("player", 300, true);
    std::filesystem::create_directories(directory);
    JournalRecord dead;
    dead.owner = {200, 7, DESKTOP};
    dead.originals = {{"player", false}};
    // The dead journal's name carries its owner's values, 200 and 7, like the helper's own
    // "active-100-1100.json".
    std::ofstream(directory + "/active-200-7.json") << serialize_record(dead);
    auto helper = start_helper();
    EXPECT_EQ(helper->ask(ReleaseRequest{"none"}), OK); // start-up is over once it answers
    EXPECT_EQ(backend.muted("player"), false);
    EXPECT_TRUE(journal_names().empty());
    EXPECT_EQ(locks->holder(), std::nullopt);
    EXPECT_TRUE(helper->finish().has_value());
}

TEST_F(HelperLoop, acquire_is_refused_while_a_dead_runs_session_needs_acknowledgement) {
    std::filesystem::create_directories(directory);
    JournalRecord dead;
    dead.owner = {200, 7, DESKTOP};
    // "closed-app" has no stream in the backend, so it cannot be given back. One session is left
    // that needs acknowledgement.
    dead.originals = {{"closed-app", false}};
    std::ofstream(directory + "/active-200-7.json") << serialize_record(dead);
    backend.add_stream("player", 300);
    auto helper = start_helper();
    EXPECT_EQ(helper->ask(AcquireRequest{"t", {}}), failure(recovery_required_text(1)));
    EXPECT_EQ(backend.muted("player"), false);
    // Recover is refused as well until the session is acknowledged.
    EXPECT_EQ(helper->ask(RecoverRequest{}), failure(recovery_required_text(1)));
    EXPECT_EQ(helper->ask(AcknowledgeRecoveryRequest{}), OK);
    EXPECT_EQ(helper->ask(AcquireRequest{"t", {}}), OK);
    EXPECT_EQ(backend.muted("player"), true);
    EXPECT_TRUE(helper->finish().has_value());
}

TEST_F(HelperLoop, a_broken_pass_is_answered_to_the_next_release_and_the_sessions_come_back) {
    backend.add_stream("player", 300);
    auto helper = start_helper();
    EXPECT_EQ(helper->ask(AcquireRequest{"a", {}}), OK);
    EXPECT_EQ(helper->ask(AcquireRequest{"b", {}}), OK);
    // From here every listing fails, so the next pass cannot capture sessions for the tokens still
    // held.
    backend.fail_listing("Servidor de som ausente");
    // An unreadable line changes nothing but is followed by a pass; a second answer comes
    // after that pass. The failed capture restores the sessions while the calls go on.
    auto const sync = [&] { EXPECT_TRUE(helper->ask("-").starts_with("{\"error\":\"Comando de áudio inválido")); };
    sync();
    sync();
    // The failed capture restored "player" even though both tokens are still held.
    EXPECT_EQ(backend.muted("player"), false);
    // The failure's text is kept and given as the answer to the next acquire.
    EXPECT_EQ(helper->ask(AcquireRequest{"c", {}}), failure("Servidor de som ausente"));
    backend.fail_listing(std::nullopt);
    EXPECT_EQ(helper->ask(AcquireRequest{"c", {}}), failure("Servidor de som ausente")); // still pending
    // The release of "a" takes the pending text as its answer. Token "b" is still held, so the
    // next pass captures again.
    EXPECT_EQ(helper->ask(ReleaseRequest{"a"}), failure("Servidor de som ausente"));  // taken
    sync(); // its pass captures again for "b"
    sync();
    EXPECT_EQ(backend.muted("player"), true);
    EXPECT_EQ(helper->ask(ReleaseRequest{"b"}), OK);
    EXPECT_EQ(backend.muted("player"), false);
    EXPECT_TRUE(helper->finish().has_value());
}

TEST_F(HelperLoop, a_closed_application_does_not_keep_the_helper_failing) {
    backend.add_stream("player", 300);
    backend.add_stream("closing", 301);
    auto helper = start_helper();
    EXPECT_EQ(helper->ask(AcquireRequest{"t", {}}), OK);
    backend.end_stream("closing");
    EXPECT_EQ(helper->ask(ReleaseRequest{"t"}), OK);
    EXPECT_EQ(backend.muted("player"), false);
    EXPECT_TRUE(journal_names().empty());
    EXPECT_EQ(helper->ask(AcquireRequest{"u", {}}), OK);
    EXPECT_TRUE(helper->finish().has_value());
}

// The final restore is tried 21 times, with 20 sleeps of the fake clock between the tries.
TEST_F(HelperLoop, a_restore_that_keeps_failing_at_the_end_is_tried_21_times) {
    backend.add_stream("player", 300);
    auto helper = start_helper();
    EXPECT_EQ(helper->ask(AcquireRequest{"t", {}}), OK);
    backend.fail_mute("player", "Core Audio: recusado");
    auto result = helper->finish();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text, "player: Core Audio: recusado");
    EXPECT_EQ(helper->clock().sleeps(), 20);
    // The journal stays behind, so a later helper's start-up recovery can still restore "player".
    EXPECT_EQ(journal().originals, (std::map<std::string, bool>{{"player", false}})); // for the next helper
}

TEST_F(HelperLoop, an_answer_that_cannot_be_written_ends_the_loop_and_still_restores) {
    backend.add_stream("player", 300);
    auto helper = start_helper();
    EXPECT_EQ(helper->ask(AcquireRequest{"t", {}}), OK);
    helper->close_output_reader();
    helper->send(request_json(RecoverRequest{}) + "\n");
    auto result = helper->join();
    ASSERT_FALSE(result.has_value());
    // The recover's answer could not be written. The loop then ends with that error, but it still
    // restores "player".
    EXPECT_EQ(result.error().text, "Broken pipe (os error 32)");
    EXPECT_EQ(backend.muted("player"), false);
}

TEST_F(HelperLoop, every_descriptor_it_opens_is_closed_on_exec) {
    backend.add_stream("player", 300);
    auto const before = open_descriptors();
    auto helper = start_helper();
    EXPECT_EQ(helper->ask(AcquireRequest{"t", {}}), OK);
    for (int fd : open_descriptors()) {
        if (before.contains(fd))
            continue;
        int flags = ::fcntl(fd, F_GETFD);
        // A failed F_GETFD means the descriptor was closed after the listing, as the listing's own
        // descriptor is.
        if (flags < 0)
            continue; // the listing's own descriptor, closed since
        EXPECT_TRUE(flags & FD_CLOEXEC) << "descriptor " << fd;
    }
    // `wake_attached` is checked here only as the backend reports it. Its meaning is not asserted
    // beyond true.
    EXPECT_TRUE(backend.wake_attached());
    EXPECT_TRUE(helper->finish().has_value());
}

TEST_F(HelperLoop, ends_at_start_when_its_own_process_cannot_be_found) {
    Helper helper(backend, locks, directory, 100);
    // The run cannot find its own pid in the table, so it ends before reading any request.
    helper.processes().remove(100);
    helper.start();
    auto result = helper.finish();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text, "O processo de recuperação de áudio já encerrou");
}

TEST_F(HelperLoop, ends_at_start_when_the_journal_folder_cannot_be_made) {
    folder.write("file", "x");
    // "file" is a regular file, so a folder below it cannot be created and start-up ends with
    // ENOTDIR.
    Helper helper(backend, locks, folder.file("file/audio-recovery"), 100);
    helper.start();
    auto result = helper.finish();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text, "Diário de restauração indisponível: Not a directory (os error 20)");
}

// The error paths of the loop and of its hold on the control lock, one case each: what it answers,
// what it leaves behind and how the run ends.
struct LoopWorld {
    // References to the fixture's backend and lock table, which each case inspects after the run.
    FakeAudioBackend& backend;
    FakeLockTable& locks;
    std::string directory;
    // A helper with the pid 100 that has not started yet.
    std::function<std::unique_ptr<Helper>()> make_helper;
};

struct ErrorPath {
    std::string name;
    std::function<void(LoopWorld&)> run;
};
std::ostream& operator<<(std::ostream& out, ErrorPath const& c) { return out << c.name; }

// Each case runs in a fresh fixture, with its own backend, lock table and temporary folder.
class HelperErrorPaths : public HelperLoop, public testing::WithParamInterface<ErrorPath> {};

TEST_P(HelperErrorPaths, answer_and_end_as_they_should) {
    // The factory builds a pid-100 helper over the fixture's shared lock table. Cases use
    // `helper-100` as the expected lock holder.
    LoopWorld world{backend, *locks, directory,
                    [this] { return std::make_unique<Helper>(backend, locks, directory, 100); }};
    GetParam().run(world);
}

// Writes a journal owned by 200 and 7. The start-up recovery of a new helper treats it as a dead
// run's journal.
void write_dead_journal(std::string const& directory, std::map<std::string, bool> originals) {
    std::filesystem::create_directories(directory);
    JournalRecord dead;
    dead.owner = {200, 7, DESKTOP};
    dead.originals = std::move(originals);
    std::ofstream(directory + "/active-200-7.json") << serialize_record(dead);
}

// An unreadable line changes nothing, and a pass follows its answer: two of them in a row make
// sure that one whole pass ran after whatever came before.
void run_a_pass(Helper& helper) {
    // The first answer is followed by a pass, and the second answer comes after that pass. So a
    // whole pass has run once this returns.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(helper.ask("-").starts_with("{\"error\":\"Comando de áudio inválido"));
}

// The text the fake lock reports once fail_with is set. Cases match it in results and in the
// closing line.
constexpr char LOCK_FAILS[] = "Core Audio: falha ao liberar o controle de áudio: Input/output error (os error 5)";
// What the end of the run writes when it cannot give up a lock it still holds.
std::string closing_line() { return std::string("Falha ao liberar o controle de áudio: ") + LOCK_FAILS + "\n"; }

INSTANTIATE_TEST_SUITE_P(
    Table, HelperErrorPaths,
    testing::Values(
        ErrorPath{"a_failed_release_after_start_up_recovery_ends_the_run",
                  [](LoopWorld& w) {
                      w.backend.add_stream("player", 300, true);
                      write_dead_journal(w.directory, {{"player", false}});
                      auto helper = w.make_helper();
                      // The lock breaks while the start-up recovery gives the session back.
                      w.backend.set_before_mute([lock = &helper->lock()](auto const&) { lock->fail_with(LOCK_FAILS); });
                      testing::internal::CaptureStderr();
                      helper->start();
                      helper->send(request_json(ReleaseRequest{"none"}) + "\n");
                      // An empty line means the output ended with no answer to the release.
                      EXPECT_EQ(helper->read_line(), ""); // nothing is answered
                      auto result = helper->join();
                      // The run could not give up the lock, so it wrote the closing line on
                      // standard error.
                      EXPECT_EQ(testing::internal::GetCapturedStderr(), closing_line());
                      ASSERT_FALSE(result.has_value());
                      EXPECT_EQ(result.error().text, LOCK_FAILS);
                      // The recovery's unmute still happened before the lock broke.
                      EXPECT_EQ(w.backend.muted("player"), false);
                  }},
        ErrorPath{"a_failed_idle_release_gives_no_response_and_no_final_restore",
                  [](LoopWorld& w) {
                      w.backend.add_stream("player", 300);
                      auto helper = w.make_helper();
                      helper->start();
                      EXPECT_EQ(helper->ask(AcquireRequest{"t", {}}), OK);
                      helper->lock().fail_with(LOCK_FAILS);
                      // Counts the mute calls before the release, so exactly the release's own
                      // restore can be counted below.
                      auto const calls = w.backend.mute_calls().size();
                      testing::internal::CaptureStderr();
                      helper->send(request_json(ReleaseRequest{"t"}) + "\n");
                      EXPECT_EQ(helper->read_line(), ""); // the release is not answered
                      auto result = helper->join();
                      EXPECT_EQ(testing::internal::GetCapturedStderr(), closing_line());
                      ASSERT_FALSE(result.has_value());
                      EXPECT_EQ(result.error().text, LOCK_FAILS);
                      // The release gave the session back; nothing was tried after the lock broke.
                      EXPECT_EQ(w.backend.muted("player"), false);
                      // Exactly one more call was made, the release's restore. There was no final
                      // restore after the lock broke.
                      EXPECT_EQ(w.backend.mute_calls().size(), calls + 1);
                      EXPECT_EQ(helper->clock().sleeps(), 0);
                      // The lock table still names this helper, because the release of the lock
                      // failed.
                      EXPECT_EQ(w.locks.holder(), "helper-100");
                  }},
        ErrorPath{"the_second_take_makes_no_system_call",
                  [](LoopWorld& w) {
                      w.backend.add_stream("player", 300);
                      auto helper = w.make_helper();
                      helper->start();
                      EXPECT_EQ(helper->ask(ReleaseRequest{"none"}), OK); // start-up is over: one take
                      // One take so far, made by the start-up recovery.
                      EXPECT_EQ(helper->lock().take_count(), 1);
                      EXPECT_EQ(helper->ask(AcquireRequest{"a", {}}), OK);
                      EXPECT_EQ(helper->ask(AcquireRequest{"b", {}}), OK);
                      EXPECT_EQ(helper->ask(RecoverRequest{}), OK);
                      // Two takes: the acquire of "a" took the lock again. The acquire of "b" and
                      // the recover found it already held and made no new take.
                      EXPECT_EQ(helper->lock().take_count(), 2);
                      EXPECT_EQ(helper->ask(ReleaseRequest{"a"}), OK);
                      EXPECT_EQ(w.locks.holder(), "helper-100");
                      // "a" was already released, so releasing "b" leaves no token and frees the
                      // lock.
                      EXPECT_EQ(helper->ask(ReleaseRequest{"b"}), OK); // one release frees it
                      EXPECT_EQ(w.locks.holder(), std::nullopt);
                      EXPECT_TRUE(helper->finish().has_value());
                  }},
        ErrorPath{"a_lock_that_cannot_be_released_at_the_end_is_told_on_standard_error",
                  [](LoopWorld& w) {
                      w.backend.add_stream("player", 300);
                      auto helper = w.make_helper();
                      helper->start();
                      EXPECT_EQ(helper->ask(AcquireRequest{"t", {}}), OK);
                      helper->lock().fail_with(LOCK_FAILS);
                      testing::internal::CaptureStderr();
                      auto result = helper->finish();
                      auto const written = testing::internal::GetCapturedStderr();
                      // Failing to give up the lock does not fail the run. It is reported only on
                      // standard error.
                      EXPECT_TRUE(result.has_value()); // the final restore worked
                      EXPECT_EQ(w.backend.muted("player"), false);
                      EXPECT_EQ(written, closing_line());
                  }},
        ErrorPath{"an_acquire_whose_capture_and_restore_fail_gives_both_texts",
                  [](LoopWorld& w) {
                      w.backend.add_stream("a", 300);
                      w.backend.add_stream("b", 301);
                      // Muting "b" fails during the capture. Setting it back fails too, so the
                      // answer joins both texts.
                      w.backend.fail_mute("b", "Core Audio: recusado");
                      auto helper = w.make_helper();
                      helper->start();
                      EXPECT_EQ(helper->ask(AcquireRequest{"t", {}}),
                                failure("Core Audio: recusado; restauração: b: Core Audio: recusado"));
                      // The restore of "a" succeeded even though the restore of "b" failed.
                      EXPECT_EQ(w.backend.muted("a"), false);
                      w.backend.fail_mute("b", std::nullopt);
                      EXPECT_TRUE(helper->finish().has_value());
                  }},
        ErrorPath{"a_pass_whose_capture_and_restore_fail_keeps_both_texts_for_the_next_answer",
                  [](LoopWorld& w) {
                      w.backend.add_stream("a", 300);
                      auto helper = w.make_helper();
                      helper->start();
                      EXPECT_EQ(helper->ask(AcquireRequest{"t", {}}), OK);
                      // A stream that starts during the call cannot be muted, nor set back once;
                      // then it can.
                      w.backend.fail_mute("b", "Core Audio: recusado");
                      // The failure for "b" is cleared before its third call. So its mute and its
                      // first restore both fail.
                      int calls_of_b = 0;
                      w.backend.set_before_mute([&](auto const& call) {
                          if (call.identity == "b" && ++calls_of_b == 3)
                              w.backend.fail_mute("b", std::nullopt);
                      });
                      w.backend.add_stream("b", 301);
                      run_a_pass(*helper);
                      std::string const both = "Core Audio: recusado; restauração: b: Core Audio: recusado";
                      // An acquire is answered with the pending text, and the text stays pending.
                      EXPECT_EQ(helper->ask(AcquireRequest{"u", {}}), failure(both)); // it stays
                      // The release takes the pending text, so it is not given again.
                      EXPECT_EQ(helper->ask(ReleaseRequest{"t"}), failure(both));     // taken
                      EXPECT_EQ(w.backend.muted("a"), false);
                      // After the failed pass restored "a", the lock is no longer held.
                      EXPECT_EQ(w.locks.holder(), std::nullopt);
                      // Removes the hook before finishing, so the end-of-run restore does not go
                      // through it.
                      w.backend.set_before_mute(nullptr);
                      EXPECT_TRUE(helper->finish().has_value());
                  }},
        ErrorPath{"a_release_of_the_last_token_whose_restore_fails_answers_the_restore",
                  [](LoopWorld& w) {
                      w.backend.add_stream("a", 300);
                      auto helper = w.make_helper();
                      helper->start();
                      EXPECT_EQ(helper->ask(AcquireRequest{"t", {}}), OK);
                      // Control breaks down and the session cannot be set back: suspended.
                      w.backend.fail_listing("Servidor de som ausente");
                      w.backend.fail_mute("a", "Core Audio: recusado");
                      run_a_pass(*helper);
                      // The release of the last token answers with the restore's failure. "a"
                      // stays muted.
                      EXPECT_EQ(helper->ask(ReleaseRequest{"t"}), failure("a: Core Audio: recusado"));
                      EXPECT_EQ(w.backend.muted("a"), true);
                      // While a restore is still owed, the lock stays held.
                      EXPECT_EQ(w.locks.holder(), "helper-100"); // restoring: still held
                      w.backend.fail_listing(std::nullopt);
                      w.backend.fail_mute("a", std::nullopt);
                      // With listing and muting working again, the next pass restores "a" and
                      // frees the lock.
                      run_a_pass(*helper);
                      EXPECT_EQ(w.backend.muted("a"), false);
                      EXPECT_EQ(w.locks.holder(), std::nullopt);
                      EXPECT_EQ(helper->ask(AcquireRequest{"u", {}}), OK);
                      EXPECT_TRUE(helper->finish().has_value());
                  }},
        ErrorPath{"an_acquire_with_a_pending_failure_whose_recovery_fails_answers_the_recovery",
                  [](LoopWorld& w) {
                      w.backend.add_stream("a", 300);
                      auto helper = w.make_helper();
                      helper->start();
                      EXPECT_EQ(helper->ask(AcquireRequest{"t", {}}), OK);
                      w.backend.fail_listing("Servidor de som ausente");
                      // The failed listing suspends control and leaves the capture's text pending.
                      run_a_pass(*helper); // suspended, with the capture's text pending
                      w.backend.fail_listing(std::nullopt);
                      // A new dead journal appears while the helper runs. The next acquire finds
                      // it and asks for acknowledgement first.
                      write_dead_journal(w.directory, {{"closed-app", false}});
                      EXPECT_EQ(helper->ask(AcquireRequest{"u", {}}), failure(recovery_required_text(1)));
                      EXPECT_EQ(helper->ask(AcquireRequest{"u", {}}), failure(recovery_required_text(1)));
                      EXPECT_EQ(helper->ask(AcknowledgeRecoveryRequest{}), OK);
                      // The pending failure stayed through both, and no token was added.
                      EXPECT_EQ(helper->ask(AcquireRequest{"u", {}}), failure("Servidor de som ausente"));
                      EXPECT_EQ(helper->ask(ReleaseRequest{"t"}), failure("Servidor de som ausente"));
                      EXPECT_EQ(w.locks.holder(), std::nullopt);
                      EXPECT_TRUE(helper->finish().has_value());
                  }}),
    [](auto const& info) { return info.param.name; });

} // namespace
} // namespace vrel::audio
