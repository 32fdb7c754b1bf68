// The PulseAudio layer against a private daemon: which streams are listed, how a stream is
// known across a server restart, muting and unmuting, streams that have gone, a server that
// comes late, and wakes on stream events.

#include "platform/pulse/pulse_audio_sessions.h"

#include "pulse_daemon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace vrel::platform {
namespace {

using namespace std::chrono_literals;

class PulseSessions : public ::testing::Test {
protected:
    void SetUp() override { daemon.adopt_environment(); }

    std::unique_ptr<PulseAudioSessions> connect() {
        auto sessions = PulseAudioSessions::create([this] { ++wakes; });
        EXPECT_TRUE(sessions) << sessions.error().text;
        return std::move(*sessions);
    }

    // Lists until `count` streams show (a player needs a moment to connect).
    std::vector<PulseStream> list_at_least(PulseAudioSessions& sessions, std::size_t count) {
        std::vector<PulseStream> streams;
        for (int attempt = 0; attempt < 500; ++attempt) {
            auto listed = sessions.list_streams();
            EXPECT_TRUE(listed) << listed.error().text;
            if (listed && listed->size() >= count)
                return *listed;
            std::this_thread::sleep_for(20ms);
        }
        return streams;
    }

    static PulseStream const* find(std::vector<PulseStream> const& streams, std::uint32_t pid) {
        auto found = std::find_if(streams.begin(), streams.end(), [&](auto const& s) { return s.process_id == pid; });
        return found == streams.end() ? nullptr : &*found;
    }

    test::PulseDaemon daemon;
    std::atomic<int> wakes{0};
};

TEST_F(PulseSessions, streams_with_a_process_id_are_listed_with_their_mute_state_and_plumbing_is_not) {
    daemon.start();
    auto first = daemon.play(41001);
    auto second = daemon.play(41002);
    auto own = daemon.play(); // names the player's own id
    daemon.add_plumbing_stream();
    ASSERT_TRUE(daemon.wait_for_sink_inputs(4));
    auto second_index = daemon.wait_for_process(41002);
    ASSERT_TRUE(second_index);
    daemon.set_muted(*second_index, true);

    auto sessions = connect();
    auto streams = list_at_least(*sessions, 3);
    ASSERT_EQ(streams.size(), 3u);
    ASSERT_TRUE(find(streams, 41001));
    ASSERT_TRUE(find(streams, 41002));
    ASSERT_TRUE(find(streams, static_cast<std::uint32_t>(own.pid())));
    EXPECT_FALSE(find(streams, 41001)->muted);
    EXPECT_TRUE(find(streams, 41002)->muted);
    EXPECT_EQ(find(streams, 41002)->index, *second_index);
    for (auto const& stream : streams) {
        EXPECT_EQ(stream.server, streams.front().server);
        EXPECT_TRUE(stream.server.starts_with("pulse-")) << stream.server;
    }
    // Listing again knows the streams by the same pair.
    EXPECT_EQ(*sessions->list_streams(), streams);
}

TEST_F(PulseSessions, mute_and_unmute_reach_the_server) {
    daemon.start();
    auto player = daemon.play(42001);
    auto sessions = connect();
    auto streams = list_at_least(*sessions, 1);
    ASSERT_EQ(streams.size(), 1u);
    auto const& stream = streams.front();

    EXPECT_EQ(*sessions->set_mute(stream.server, stream.index, true), MuteOutcome::Applied);
    EXPECT_EQ(daemon.muted(stream.index), true);
    EXPECT_TRUE(sessions->list_streams()->front().muted);
    EXPECT_EQ(*sessions->set_mute(stream.server, stream.index, false), MuteOutcome::Applied);
    EXPECT_EQ(daemon.muted(stream.index), false);
}

TEST_F(PulseSessions, a_stream_never_listed_is_not_found_and_an_ended_one_is_gone) {
    daemon.start();
    auto player = daemon.play(43001);
    auto sessions = connect();
    auto streams = list_at_least(*sessions, 1);
    ASSERT_EQ(streams.size(), 1u);
    auto const stream = streams.front();

    auto unknown = sessions->set_mute(stream.server, stream.index + 1000, true);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().text, "Sessão de áudio não encontrada");
    auto other_server = sessions->set_mute("pulse-00000000", stream.index, true);
    ASSERT_FALSE(other_server);
    EXPECT_EQ(other_server.error().text, "Sessão de áudio não encontrada");

    player.kill_and_reap();
    for (int attempt = 0; attempt < 500 && !daemon.sink_inputs().empty(); ++attempt)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(*sessions->set_mute(stream.server, stream.index, false), MuteOutcome::Gone);
    EXPECT_TRUE(sessions->list_streams()->empty());
}

TEST_F(PulseSessions, after_a_server_restart_a_reused_index_never_matches_an_old_stream) {
    daemon.start();
    auto player = daemon.play(44001);
    auto sessions = connect();
    auto before = list_at_least(*sessions, 1);
    ASSERT_EQ(before.size(), 1u);

    player.kill_and_reap();
    daemon.stop();
    // While the server is away there is nothing to list, and the old stream is gone.
    auto during = sessions->list_streams();
    ASSERT_TRUE(during) << during.error().text;
    EXPECT_TRUE(during->empty());
    EXPECT_EQ(*sessions->set_mute(before.front().server, before.front().index, true), MuteOutcome::Gone);

    daemon.start();
    auto replay = daemon.play(44002);
    auto after = list_at_least(*sessions, 1);
    ASSERT_EQ(after.size(), 1u);
    // A fresh server hands out the same first index again, under another instance id.
    EXPECT_EQ(after.front().index, before.front().index);
    EXPECT_NE(after.front().server, before.front().server);
    EXPECT_EQ(*sessions->set_mute(before.front().server, before.front().index, true), MuteOutcome::Gone);
    EXPECT_EQ(daemon.muted(after.front().index), false);
}

TEST_F(PulseSessions, a_server_that_starts_late_is_connected_on_a_later_call_without_autospawn) {
    auto sessions = connect();
    auto early = sessions->list_streams();
    ASSERT_TRUE(early) << early.error().text;
    EXPECT_TRUE(early->empty());
    // Asking did not start a server of its own.
    EXPECT_FALSE(std::filesystem::exists(daemon.runtime_folder() / "pulse" / "native"));

    daemon.start();
    auto player = daemon.play(45001);
    auto streams = list_at_least(*sessions, 1);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams.front().process_id, 45001u);
    EXPECT_EQ(*sessions->set_mute(streams.front().server, streams.front().index, true), MuteOutcome::Applied);
    EXPECT_EQ(daemon.muted(streams.front().index), true);
}

TEST_F(PulseSessions, stream_events_and_a_lost_server_wake_the_caller) {
    daemon.start();
    auto sessions = connect();
    ASSERT_TRUE(sessions->list_streams());
    int before = wakes.load();
    auto player = daemon.play(46001);
    for (int attempt = 0; attempt < 500 && wakes.load() == before; ++attempt)
        std::this_thread::sleep_for(10ms);
    EXPECT_GT(wakes.load(), before);

    before = wakes.load();
    daemon.kill9();
    for (int attempt = 0; attempt < 500 && wakes.load() == before; ++attempt)
        std::this_thread::sleep_for(10ms);
    EXPECT_GT(wakes.load(), before);
}

} // namespace
} // namespace vrel::platform
