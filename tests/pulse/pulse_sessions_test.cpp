// The PulseAudio layer against a private daemon: which streams are listed, how a stream is
// known across a server restart, muting and unmuting, streams that have gone, a server that
// comes late, and wakes on stream events.

#include "platform/pulse/pulse_audio_backend.h"

#include "core/audio/session_identity.h"
#include "core/audio/wake_channel.h"

#include "pulse_daemon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <poll.h>
#include <thread>

namespace vrel::platform {
namespace {

using namespace std::chrono_literals;

class PulseSessions : public ::testing::Test {
protected:
    void SetUp() override { daemon.adopt_environment(); }

    std::unique_ptr<PulseAudioBackend> connect() {
        auto backend = PulseAudioBackend::create();
        EXPECT_TRUE(backend) << backend.error().text;
        (*backend)->attach_wake(wake_channel.sender());
        return std::move(*backend);
    }

    // Waits up to 5 s for a wake; true when one came.
    bool woken() {
        pollfd watch{wake_channel.fd(), POLLIN, 0};
        bool came = ::poll(&watch, 1, 5000) == 1;
        wake_channel.drain();
        return came;
    }

    // Lists until `count` streams show (a player needs a moment to connect).
    std::vector<audio::AudioStream> list_at_least(PulseAudioBackend& sessions, std::size_t count) {
        std::vector<audio::AudioStream> streams;
        for (int attempt = 0; attempt < 500; ++attempt) {
            auto listed = sessions.list_streams();
            EXPECT_TRUE(listed) << listed.error().text;
            if (listed && listed->size() >= count)
                return *listed;
            std::this_thread::sleep_for(20ms);
        }
        return streams;
    }

    static audio::AudioStream const* find(std::vector<audio::AudioStream> const& streams, std::uint32_t pid) {
        auto found = std::find_if(streams.begin(), streams.end(), [&](auto const& s) { return s.process_id == pid; });
        return found == streams.end() ? nullptr : &*found;
    }

    test::PulseDaemon daemon;
    audio::WakeChannel wake_channel = make_wake_channel();

    static audio::WakeChannel make_wake_channel() { return MUST(audio::WakeChannel::create()); }
};

// The identity of a stream listed by `daemon` now.
std::string identity_of(std::string const& server, std::uint32_t index) {
    return audio::make_session_identity(server, std::to_string(index));
}

// The server part of an identity made by the backend.
std::string server_of(std::string const& identity) {
    auto parsed = nlohmann::json::parse(identity);
    return parsed.at(0).get<std::string>();
}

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

    auto backend = connect();
    auto streams = list_at_least(*backend, 3);
    ASSERT_EQ(streams.size(), 3u);
    ASSERT_TRUE(find(streams, 41001));
    ASSERT_TRUE(find(streams, 41002));
    ASSERT_TRUE(find(streams, static_cast<std::uint32_t>(own.pid())));
    EXPECT_FALSE(find(streams, 41001)->muted);
    EXPECT_TRUE(find(streams, 41002)->muted);
    auto server = server_of(streams.front().identity);
    EXPECT_TRUE(server.starts_with("pulse-")) << server;
    EXPECT_EQ(find(streams, 41002)->identity, identity_of(server, *second_index));
    for (auto const& stream : streams)
        EXPECT_EQ(server_of(stream.identity), server);
    // Listing again knows the streams by the same identities.
    EXPECT_EQ(*backend->list_streams(), streams);
}

TEST_F(PulseSessions, mute_and_unmute_reach_the_server) {
    daemon.start();
    auto player = daemon.play(42001);
    auto backend = connect();
    auto streams = list_at_least(*backend, 1);
    ASSERT_EQ(streams.size(), 1u);
    auto const& stream = streams.front();
    auto index = daemon.index_of_process(42001);
    ASSERT_TRUE(index);

    EXPECT_EQ(backend->set_mute(stream.identity, true), audio::MuteOutcome::Set);
    EXPECT_EQ(daemon.muted(*index), true);
    EXPECT_TRUE(backend->list_streams()->front().muted);
    EXPECT_EQ(backend->set_mute(stream.identity, true), audio::MuteOutcome::Set); // again: no change, no error
    EXPECT_EQ(backend->set_mute(stream.identity, false), audio::MuteOutcome::Set);
    EXPECT_EQ(daemon.muted(*index), false);
}

TEST_F(PulseSessions, a_stream_never_listed_is_not_found_and_an_ended_one_is_gone) {
    daemon.start();
    auto player = daemon.play(43001);
    auto backend = connect();
    auto streams = list_at_least(*backend, 1);
    ASSERT_EQ(streams.size(), 1u);
    auto const stream = streams.front();
    auto server = server_of(stream.identity);

    for (auto const& unknown : {identity_of(server, 999), identity_of("pulse-00000000", 0), std::string("[]"),
                                std::string("")}) {
        auto refused = backend->set_mute(unknown, true);
        ASSERT_FALSE(refused) << unknown;
        EXPECT_EQ(refused.error().text, "Sessão de áudio não encontrada");
    }

    player.kill_and_reap();
    for (int attempt = 0; attempt < 500 && !daemon.sink_inputs().empty(); ++attempt)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(backend->set_mute(stream.identity, false), audio::MuteOutcome::Gone);
    EXPECT_TRUE(backend->list_streams()->empty());
}

TEST_F(PulseSessions, after_a_server_restart_a_reused_index_never_matches_an_old_stream) {
    daemon.start();
    auto player = daemon.play(44001);
    auto backend = connect();
    auto before = list_at_least(*backend, 1);
    ASSERT_EQ(before.size(), 1u);
    auto old_index = daemon.index_of_process(44001);

    player.kill_and_reap();
    daemon.stop();
    // While the server is away the listing fails with a text, and the old stream is gone.
    auto during = backend->list_streams();
    ASSERT_FALSE(during);
    EXPECT_TRUE(during.error().text.starts_with("Core Audio: ")) << during.error().text;
    EXPECT_EQ(backend->set_mute(before.front().identity, true), audio::MuteOutcome::Gone);

    daemon.start();
    auto replay = daemon.play(44002);
    auto after = list_at_least(*backend, 1);
    ASSERT_EQ(after.size(), 1u);
    // A fresh server hands out the same first index again, under another instance id.
    EXPECT_EQ(daemon.index_of_process(44002), old_index);
    EXPECT_NE(after.front().identity, before.front().identity);
    EXPECT_NE(server_of(after.front().identity), server_of(before.front().identity));
    EXPECT_EQ(backend->set_mute(before.front().identity, true), audio::MuteOutcome::Gone);
    EXPECT_EQ(daemon.muted(*old_index), false);
}

TEST_F(PulseSessions, a_server_that_starts_late_is_connected_on_a_later_call_without_autospawn) {
    auto backend = connect();
    auto early = backend->list_streams();
    ASSERT_FALSE(early);
    EXPECT_TRUE(early.error().text.starts_with("Core Audio: ")) << early.error().text;
    // Asking did not start a server of its own.
    EXPECT_FALSE(std::filesystem::exists(daemon.runtime_folder() / "pulse" / "native"));
    EXPECT_TRUE(daemon.pactl({"info"}).empty());

    daemon.start();
    auto player = daemon.play(45001);
    auto streams = list_at_least(*backend, 1);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams.front().process_id, 45001u);
    EXPECT_EQ(backend->set_mute(streams.front().identity, true), audio::MuteOutcome::Set);
    EXPECT_EQ(daemon.muted(*daemon.index_of_process(45001)), true);
}

TEST_F(PulseSessions, stream_events_and_a_lost_server_wake_the_loop) {
    daemon.start();
    auto backend = connect();
    ASSERT_TRUE(backend->list_streams());
    wake_channel.drain();
    auto player = daemon.play(46001);
    EXPECT_TRUE(woken());

    ASSERT_TRUE(daemon.wait_for_process(46001));
    std::this_thread::sleep_for(100ms);
    wake_channel.drain();
    daemon.set_muted(*daemon.index_of_process(46001), true); // another client changes a stream
    EXPECT_TRUE(woken());

    daemon.kill9();
    EXPECT_TRUE(woken());

    // Attempts to reach a server that is not there are answered, and wake nobody.
    EXPECT_FALSE(backend->list_streams());
    EXPECT_FALSE(backend->list_streams());
    pollfd watch{wake_channel.fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&watch, 1, 200), 0);
}

} // namespace
} // namespace vrel::platform
