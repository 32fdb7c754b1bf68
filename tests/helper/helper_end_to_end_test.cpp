// The helper mode of the production binary against a private PulseAudio daemon: what acquire
// mutes and spares, what the journal holds and when, what release, the end of input and a
// termination signal give back, what a new helper recovers after a kill -9 at chosen points,
// and how two helpers share the control lock.

#include "helper_process.h"
#include "pulse_daemon.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vrel::test {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// Mute state of each stream, by its sink-input index.
using States = std::map<std::uint32_t, bool>;

// Every write of the helper (journal, requests to the server, its own wake-ups) takes 20 ms
// longer under strace, so that a kill that follows the first stream change the server reports
// lands well before the last one, however busy the machine is.
std::vector<std::string> const SLOW_WRITES = {"strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                              "trace=write,writev,sendmsg,sendto", "-e",
                                              "inject=write,writev,sendmsg,sendto:delay_exit=20000"};

class HelperEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        daemon.start();
        journal = daemon.root() / "journal";
        std::filesystem::create_directories(journal);
    }

    std::unique_ptr<HelperProcess> start_helper(std::vector<std::string> wrapper = {}) {
        auto log = daemon.root() / ("helper-" + std::to_string(++helpers_started) + ".log");
        return std::make_unique<HelperProcess>(parent, journal, daemon.client_environment(), log, std::move(wrapper));
    }

    // A stream from a player of its own (it names its own process id); its sink-input index.
    std::uint32_t play_other(bool muted = false) {
        players.push_back(daemon.play());
        auto index = daemon.wait_for_process(static_cast<std::uint32_t>(players.back().pid()));
        EXPECT_TRUE(index);
        if (muted)
            daemon.set_muted(*index, true);
        return index.value_or(0);
    }

    // `count` streams from players of their own, started together; every `muted_every`th muted.
    void play_others(int count, int muted_every = 0) {
        for (auto& player : daemon.play_all(std::vector<std::optional<std::uint32_t>>(static_cast<std::size_t>(count))))
            players.push_back(std::move(player));
        int position = 0;
        for (auto const& [index, muted] : states())
            if (muted_every && position++ % muted_every == 0)
                daemon.set_muted(index, true);
    }

    // A stream that names `process_id` as its application's process.
    std::uint32_t play_as(std::uint32_t process_id) {
        players.push_back(daemon.play(process_id));
        auto index = daemon.wait_for_process(process_id);
        EXPECT_TRUE(index);
        return index.value_or(0);
    }

    States states() const {
        States result;
        for (auto const& input : daemon.sink_inputs())
            result[input["index"].get<std::uint32_t>()] = input["mute"].get<bool>();
        return result;
    }

    // The journal's originals by sink-input index ({} when there is no journal).
    std::map<std::uint32_t, bool> journal_originals() const {
        std::map<std::uint32_t, bool> result;
        for (auto const& file : journal_files(journal)) {
            auto record = Json::parse(read_file(file), nullptr, false);
            if (record.is_discarded())
                continue;
            for (auto const& [identity, muted] : record["originals"].items())
                result[std::stoul(Json::parse(identity).at(1).get<std::string>())] = muted.get<bool>();
        }
        return result;
    }

    std::string helper_log(int number) const { return read_file(daemon.root() / ("helper-" + std::to_string(number) + ".log")); }

    PulseDaemon daemon;
    std::filesystem::path journal;
    std::uint32_t parent = static_cast<std::uint32_t>(::getpid());
    std::vector<ChildProcess> players;
    int helpers_started = 0;
};

// Watches the journal folder for finished journal writes (a rename onto the journal) and
// journal deletions.
class JournalWatch {
public:
    explicit JournalWatch(std::filesystem::path const& directory) : m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        ::inotify_add_watch(m_fd, directory.c_str(), IN_MOVED_TO | IN_DELETE);
    }
    ~JournalWatch() { ::close(m_fd); }
    int fd() const { return m_fd; }

    // The number of journal writes and deletions that have arrived since the last call.
    int take_events() {
        int count = 0;
        alignas(inotify_event) char buffer[8192];
        while (true) {
            auto got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return count;
            for (char* at = buffer; at < buffer + got;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                std::string name = event->len ? event->name : "";
                if (name.starts_with("active-") && name.ends_with(".json"))
                    ++count;
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

    // Waits until the `n`th event from now; false when it did not come in time.
    bool wait_for(int n, std::chrono::milliseconds limit = 30s) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        int seen = 0;
        while (seen < n) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd watch{m_fd, POLLIN, 0};
            ::poll(&watch, 1, static_cast<int>(left.count()));
            seen += take_events();
        }
        return true;
    }

private:
    int m_fd;
};

TEST_F(HelperEndToEnd, acquire_mutes_every_other_stream_spares_the_desktops_own_and_release_gives_each_back) {
    // The desktop's own audio: the parent itself, an owned process, and a WebKit process below the parent.
    auto owned = ChildProcess::spawn({.arguments = {"sleep", "120"}});
    auto bin = daemon.root() / "bin";
    std::filesystem::create_directories(bin);
    std::filesystem::copy_file("/bin/sleep", bin / "WebKitWebProcess");
    auto web_process = ChildProcess::spawn({.arguments = {(bin / "WebKitWebProcess").string(), "120"}});
    // A WebKit process that does not descend from the desktop is just another application.
    auto orphan_pid = static_cast<std::uint32_t>(std::stoul(
        run_and_capture({"sh", "-c", "\"$0\" 120 >/dev/null 2>&1 </dev/null & echo $!", (bin / "WebKitWebProcess").string()})));

    auto parents_stream = play_as(parent);
    auto owned_stream = play_as(static_cast<std::uint32_t>(owned.pid()));
    auto web_stream = play_as(static_cast<std::uint32_t>(web_process.pid()));
    auto orphan_stream = play_as(orphan_pid);
    auto first = play_other();
    auto second = play_other();
    auto muted_before = play_other(true);
    auto before = states();
    ASSERT_EQ(before.size(), 7u);

    auto helper = start_helper();
    EXPECT_EQ(helper->request(acquire_line("call-1", {static_cast<std::uint32_t>(owned.pid())})), SUCCESS_LINE);

    auto during = states();
    EXPECT_FALSE(during[parents_stream]);
    EXPECT_FALSE(during[owned_stream]);
    EXPECT_FALSE(during[web_stream]);
    EXPECT_TRUE(during[orphan_stream]);
    EXPECT_TRUE(during[first]);
    EXPECT_TRUE(during[second]);
    EXPECT_TRUE(during[muted_before]);

    // The journal names exactly the streams under control, with their states from before.
    auto files = journal_files(journal);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files.front().filename().string().starts_with("active-" + std::to_string(helper->pid()) + "-"));
    auto record = Json::parse(read_file(files.front()));
    EXPECT_EQ(record["version"], 1);
    EXPECT_EQ(record["owner"]["helper_pid"], helper->pid());
    EXPECT_EQ(record["owner"]["parent_pid"], parent);
    EXPECT_EQ(journal_originals(), (std::map<std::uint32_t, bool>{
                                       {orphan_stream, false}, {first, false}, {second, false}, {muted_before, true}}));

    EXPECT_EQ(helper->request(release_line("call-1")), SUCCESS_LINE);
    EXPECT_EQ(states(), before);
    EXPECT_TRUE(journal_files(journal).empty());

    helper->close_input();
    auto status = helper->child().wait_for(20s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << helper_log(1);
    ::kill(static_cast<pid_t>(orphan_pid), SIGKILL);
}

// Follows the server's stream events (pactl subscribe): each mute or unmute is one "change".
class StreamEvents {
public:
    explicit StreamEvents(PulseDaemon const& daemon)
        : m_watcher(ChildProcess::spawn({.arguments = {"stdbuf", "-oL", "pactl", "subscribe"},
                                         .environment_overrides = daemon.client_environment(),
                                         .pipe_stdout = true})) {
        // Ready once an event of our own comes through: every client that connects is one.
        auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            daemon.pactl({"info"});
            pollfd watch{fd(), POLLIN, 0};
            if (::poll(&watch, 1, 200) == 1) {
                std::this_thread::sleep_for(50ms);
                take_changes();
                return;
            }
        }
        ADD_FAILURE() << "pactl subscribe never reported an event";
    }
    int fd() const { return m_watcher.stdout_fd(); }

    // The stream changes that have arrived (blocks for the next read only when asked to).
    int take_changes() {
        char buffer[4096];
        auto got = ::read(fd(), buffer, sizeof buffer);
        if (got <= 0)
            return 0;
        m_pending.append(buffer, static_cast<std::size_t>(got));
        int changes = 0;
        for (auto end = m_pending.find('\n'); end != std::string::npos; end = m_pending.find('\n')) {
            if (std::string_view(m_pending).substr(0, end).starts_with("Event 'change' on sink-input"))
                ++changes;
            m_pending.erase(0, end + 1);
        }
        return changes;
    }

    // Waits for the next stream change; false when none came in time.
    bool wait_for_change(std::chrono::milliseconds limit = 30s) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd watch{fd(), POLLIN, 0};
            if (::poll(&watch, 1, 100) == 1 && take_changes() > 0)
                return true;
        }
        return false;
    }

private:
    ChildProcess m_watcher;
    std::string m_pending;
};

TEST_F(HelperEndToEnd, every_stream_is_in_the_journal_before_it_is_muted) {
    play_others(10);
    auto before = states();

    StreamEvents events(daemon);
    auto helper = start_helper(SLOW_WRITES);
    helper->send(acquire_line("call-1"));
    // At each mute the server reports, compare the server with the journal. The server is read
    // first: a capture only adds to the journal, so whatever is muted by then must be in it.
    std::optional<std::string> response;
    int stops = 0;
    while (!response) {
        pollfd watches[2] = {{events.fd(), POLLIN, 0}, {helper->child().stdout_fd(), POLLIN, 0}};
        ASSERT_GT(::poll(watches, 2, 30000), 0) << "the helper neither muted nor answered";
        if (watches[0].revents & POLLIN && events.take_changes() > 0) {
            auto now = states();
            auto journalled = journal_originals();
            for (auto const& [index, muted] : now)
                if (muted && !before[index]) {
                    EXPECT_EQ(journalled.count(index), 1u) << "stream " << index << " muted before it was journalled";
                }
            ++stops;
        }
        if (watches[1].revents & (POLLIN | POLLHUP))
            response = helper->read_line(30s);
    }
    EXPECT_EQ(response, SUCCESS_LINE);
    EXPECT_GE(stops, 1);
    for (auto const& [index, muted] : states())
        EXPECT_TRUE(muted) << index;
    EXPECT_EQ(helper->request(release_line("call-1")), SUCCESS_LINE);
    EXPECT_EQ(states(), before);
}

enum class KillPoint {
    JournalWrittenNothingMuted, // the journal has just been moved into place
    BetweenTwoMutes,            // the server has applied the first mute, the server is frozen
    DuringRestore,              // the server has applied the first unmute of a release
};

struct KillCase {
    char const* name;
    KillPoint point;
};

void PrintTo(KillCase const& value, std::ostream* out) { *out << value.name; }

class HelperKilled : public HelperEndToEnd, public ::testing::WithParamInterface<KillCase> {};

bool process_is_alive(pid_t pid) {
    auto stat = read_file(std::filesystem::path("/proc") / std::to_string(pid) / "stat");
    auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

// The helper's process id, from its journal's name "active-{pid}-{started}.json".
pid_t helper_pid_of(std::filesystem::path const& journal_file) {
    auto name = journal_file.filename().string();
    return static_cast<pid_t>(std::stol(name.substr(7, name.find('-', 7) - 7)));
}

// Kills the helper (named by its journal) that runs under strace. strace would hold the dying
// threads until its current delay ends; without strace they die at once, and the kill, already
// pending, comes before anything else the helper could do.
void kill_helper(HelperProcess& wrapped) {
    auto files = journal_files(wrapped.journal_directory());
    ASSERT_EQ(files.size(), 1u);
    auto helper_pid = helper_pid_of(files.front());
    ::kill(helper_pid, SIGKILL);
    wrapped.child().kill_and_reap();
    for (int attempt = 0; attempt < 1000 && process_is_alive(helper_pid); ++attempt)
        std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(process_is_alive(helper_pid));
}

TEST_P(HelperKilled, a_new_helpers_recover_brings_every_stream_back_and_leaves_no_journal) {
    if (::access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "strace is not installed";
    constexpr int STREAMS = 24;
    play_others(STREAMS, 6);
    auto before = states();
    ASSERT_EQ(before.size(), std::size_t(STREAMS));
    int const unmuted_before = static_cast<int>(std::count_if(before.begin(), before.end(), [](auto const& e) { return !e.second; }));

    std::unique_ptr<HelperProcess> doomed;
    switch (GetParam().point) {
    case KillPoint::JournalWrittenNothingMuted: {
        // strace holds the helper's thread for 20 s right after its first rename, the journal's
        // move into place: the mutes that follow it cannot have started when the kill comes.
        JournalWatch watch(journal);
        doomed = start_helper({"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=rename,renameat,renameat2",
                               "-e", "inject=rename,renameat,renameat2:delay_exit=20000000:when=1"});
        doomed->send(acquire_line("call-1"));
        ASSERT_TRUE(watch.wait_for(1));
        kill_helper(*doomed);
        break;
    }
    case KillPoint::BetweenTwoMutes: {
        StreamEvents events(daemon);
        doomed = start_helper(SLOW_WRITES);
        doomed->send(acquire_line("call-1"));
        ASSERT_TRUE(events.wait_for_change());
        daemon.signal(SIGSTOP); // no further mute can be applied while the helper dies
        kill_helper(*doomed);
        daemon.signal(SIGCONT);
        break;
    }
    case KillPoint::DuringRestore: {
        doomed = start_helper(SLOW_WRITES);
        ASSERT_EQ(doomed->request(acquire_line("call-1")), SUCCESS_LINE);
        StreamEvents events(daemon);
        doomed->send(release_line("call-1"));
        ASSERT_TRUE(events.wait_for_change());
        daemon.signal(SIGSTOP);
        kill_helper(*doomed);
        daemon.signal(SIGCONT);
        break;
    }
    }
    doomed->child().kill_and_reap();

    // What the dead helper left: its journal, and the streams it had changed so far.
    auto left = states();
    int changed = 0;
    for (auto const& [index, muted] : left)
        changed += muted != before[index];
    RecordProperty("streams_changed_at_kill", changed);
    ASSERT_EQ(journal_files(journal).size(), 1u) << "the dead helper's journal";
    switch (GetParam().point) {
    case KillPoint::JournalWrittenNothingMuted:
        EXPECT_EQ(changed, 0);
        EXPECT_EQ(journal_originals().size(), std::size_t(STREAMS));
        break;
    case KillPoint::BetweenTwoMutes:
        EXPECT_GT(changed, 0);
        EXPECT_LT(changed, unmuted_before);
        break;
    case KillPoint::DuringRestore:
        // Some streams are given back already, some are still muted.
        EXPECT_GT(changed, 0);
        EXPECT_LT(changed, unmuted_before);
        break;
    }

    auto rescuer = start_helper();
    EXPECT_EQ(rescuer->request(RECOVER_LINE), SUCCESS_LINE);
    EXPECT_EQ(states(), before);
    EXPECT_TRUE(journal_files(journal).empty());
}

INSTANTIATE_TEST_SUITE_P(Points, HelperKilled,
                         ::testing::Values(KillCase{"journal_written_nothing_muted", KillPoint::JournalWrittenNothingMuted},
                                           KillCase{"between_two_mutes", KillPoint::BetweenTwoMutes},
                                           KillCase{"during_a_restore", KillPoint::DuringRestore}),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(HelperEndToEnd, a_second_helper_is_refused_until_the_first_has_ended_its_call) {
    auto stream = play_other();
    auto first = start_helper();
    auto second = start_helper();
    // Each helper takes the lock for a moment at start to recover; a release (which never needs
    // the lock) is answered only once that start-up is over.
    ASSERT_EQ(first->request(release_line("no-call")), SUCCESS_LINE);
    ASSERT_EQ(second->request(release_line("no-call")), SUCCESS_LINE);
    ASSERT_EQ(first->request(acquire_line("call-1")), SUCCESS_LINE);
    EXPECT_EQ(second->request(acquire_line("call-2")), ANOTHER_INSTANCE_LINE);
    EXPECT_EQ(second->request(RECOVER_LINE), ANOTHER_INSTANCE_LINE);
    EXPECT_EQ(second->request("{\"operation\":\"acknowledge_recovery\"}"), ANOTHER_INSTANCE_LINE);
    EXPECT_TRUE(states()[stream]);

    ASSERT_EQ(first->request(release_line("call-1")), SUCCESS_LINE);
    EXPECT_FALSE(states()[stream]);
    EXPECT_EQ(second->request(acquire_line("call-2")), SUCCESS_LINE);
    EXPECT_TRUE(states()[stream]);
    EXPECT_EQ(first->request(acquire_line("call-1")), ANOTHER_INSTANCE_LINE);
    EXPECT_EQ(second->request(release_line("call-2")), SUCCESS_LINE);
    EXPECT_FALSE(states()[stream]);
}

TEST_F(HelperEndToEnd, the_lock_of_a_helper_killed_during_a_call_passes_to_the_next_one) {
    auto stream = play_other();
    auto first = start_helper();
    ASSERT_EQ(first->request(acquire_line("call-1")), SUCCESS_LINE);
    first->child().kill_and_reap();
    auto second = start_helper();
    EXPECT_EQ(second->request(acquire_line("call-2")), SUCCESS_LINE); // recovers the dead one's journal first
    EXPECT_TRUE(states()[stream]);
    EXPECT_EQ(second->request(release_line("call-2")), SUCCESS_LINE);
    EXPECT_FALSE(states()[stream]);
    EXPECT_TRUE(journal_files(journal).empty());
}

struct EndCase {
    char const* name;
    int signal; // 0: the input ends
};

void PrintTo(EndCase const& value, std::ostream* out) { *out << value.name; }

class HelperEnds : public HelperEndToEnd, public ::testing::WithParamInterface<EndCase> {};

TEST_P(HelperEnds, the_end_restores_every_stream_and_exits_with_success) {
    auto first = play_other();
    auto muted_before = play_other(true);
    auto before = states();
    auto helper = start_helper();
    ASSERT_EQ(helper->request(acquire_line("call-1")), SUCCESS_LINE);
    EXPECT_TRUE(states()[first]);
    if (GetParam().signal)
        helper->child().signal(GetParam().signal);
    else
        helper->close_input();
    auto status = helper->child().wait_for(20s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << helper_log(1);
    EXPECT_EQ(states(), before);
    EXPECT_TRUE(states()[muted_before]);
    EXPECT_TRUE(journal_files(journal).empty());
}

INSTANTIATE_TEST_SUITE_P(Ends, HelperEnds,
                         ::testing::Values(EndCase{"end_of_input", 0}, EndCase{"sigterm", SIGTERM},
                                           EndCase{"sighup", SIGHUP}, EndCase{"sigint", SIGINT}),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(HelperEndToEnd, streams_that_start_or_are_unmuted_during_a_call_are_muted_again_and_ended_ones_count_as_given_back) {
    auto first = play_other();
    auto leaving = play_other();
    auto before = states();
    auto helper = start_helper();
    ASSERT_EQ(helper->request(acquire_line("call-1")), SUCCESS_LINE);

    auto late = play_other();
    daemon.set_muted(first, false); // someone unmutes it in the mixer
    bool all_muted = false;
    for (int attempt = 0; attempt < 200 && !all_muted; ++attempt) {
        std::this_thread::sleep_for(25ms);
        auto now = states();
        all_muted = now[first] && now[late] && now[leaving];
    }
    EXPECT_TRUE(all_muted);

    players[1].kill_and_reap(); // the application behind `leaving` ends during the call
    EXPECT_EQ(helper->request(release_line("call-1")), SUCCESS_LINE);
    auto after = states();
    EXPECT_FALSE(after[first]);
    EXPECT_FALSE(after[late]);
    EXPECT_EQ(after.count(leaving), 0u);
    EXPECT_TRUE(journal_files(journal).empty());
}

TEST_F(HelperEndToEnd, streams_of_a_server_that_restarted_during_a_call_count_as_given_back) {
    play_other();
    auto helper = start_helper();
    ASSERT_EQ(helper->request(acquire_line("call-1")), SUCCESS_LINE);
    ASSERT_EQ(journal_files(journal).size(), 1u);

    // The server dies and comes back; its streams come back as new streams with new indexes
    // (the first of which is the old stream's index again).
    players.clear();
    daemon.kill9();
    daemon.start();
    auto replayed = play_other();
    std::this_thread::sleep_for(300ms); // a few passes of the helper with the new server

    // The old stream is gone and counts as given back. A pass that found no server broke the
    // call's control (release then reports why); one that met the new server muted the new
    // stream. Either way everything is given back and the journal is gone.
    auto answer = helper->request(release_line("call-1"));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(*answer == SUCCESS_LINE || answer->starts_with("{\"error\":\"Core Audio: ")) << *answer;
    EXPECT_FALSE(states()[replayed]);
    EXPECT_TRUE(journal_files(journal).empty());
    helper->close_input();
    auto status = helper->child().wait_for(20s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << helper_log(1);
}

TEST_F(HelperEndToEnd, every_descriptor_of_the_helper_closes_on_exec) {
    play_other();
    auto helper = start_helper();
    ASSERT_EQ(helper->request(acquire_line("call-1")), SUCCESS_LINE);
    auto fdinfo = std::filesystem::path("/proc") / std::to_string(helper->pid()) / "fdinfo";
    int checked = 0;
    for (auto const& entry : std::filesystem::directory_iterator(fdinfo)) {
        int fd = std::stoi(entry.path().filename().string());
        if (fd <= 2)
            continue;
        auto text = read_file(entry.path());
        auto at = text.find("flags:");
        ASSERT_NE(at, std::string::npos);
        auto flags = std::stoul(text.substr(at + 6), nullptr, 8);
        EXPECT_TRUE(flags & O_CLOEXEC) << "descriptor " << fd << " -> "
                                       << std::filesystem::read_symlink(std::filesystem::path("/proc") /
                                                                         std::to_string(helper->pid()) / "fd" /
                                                                         std::to_string(fd));
        ++checked;
    }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(helper->request(release_line("call-1")), SUCCESS_LINE);
}

TEST_F(HelperEndToEnd, unreadable_lines_get_one_answer_each_and_change_nothing) {
    auto stream = play_other();
    auto helper = start_helper();
    for (std::string line : {"", "{", "[\"recover\",1]", "{\"operation\":\"Recover\"}", "\xff\xfe",
                             "{\"operation\":\"acquire\",\"token\":\"t\",\"owned_processes\":[-1]}"}) {
        auto answer = helper->request(line);
        ASSERT_TRUE(answer) << line;
        EXPECT_TRUE(answer->starts_with("{\"error\":\"Comando de áudio inválido: ")) << *answer;
    }
    EXPECT_FALSE(states()[stream]);
    EXPECT_EQ(helper->request("[\"acquire\",\"t\",[]]\r"), SUCCESS_LINE);
    EXPECT_TRUE(states()[stream]);
    EXPECT_EQ(helper->request("{\"token\":\"t\",\"operation\":\"release\",\"extra\":1}"), SUCCESS_LINE);
    EXPECT_FALSE(states()[stream]);
}

} // namespace
} // namespace vrel::test
