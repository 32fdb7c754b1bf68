// The desktop's side of an exchange with the helper, against scripted peers and the real loop.

#include "core/audio/helper_exchange.h"
#include "core/audio/helper_loop.h"
#include "platform/fake/fake_audio_backend.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_control_lock.h"
#include "platform/fake/fake_process_table.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace vrel::audio {
namespace {

// Two pipes as the desktop sees a helper: it writes to `to_helper`, reads from `from_helper`.
struct Pipes {
    // Ignoring SIGPIPE turns a write to a pipe with no reader into an EPIPE error. The
    // "helper_gone_before_the_request" case expects that error as a text, so the test process must
    // not be ended by the signal.
    Pipes() {
        std::signal(SIGPIPE, SIG_IGN);
        int a[2], b[2];
        EXPECT_EQ(::pipe2(a, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(b, O_CLOEXEC), 0);
        // Pipe `a` carries requests: the desktop side writes `to_helper` and the scripted helper
        // reads `helper_in`. Pipe `b` carries answers the other way, from `helper_out` to
        // `from_helper`.
        helper_in = UniqueFd(a[0]);
        to_helper = UniqueFd(a[1]);
        from_helper = UniqueFd(b[0]);
        helper_out = UniqueFd(b[1]);
    }
    // Collects every byte written toward the helper so far. The read end is made non-blocking
    // first, so the loop stops with EAGAIN once the pipe is empty instead of waiting for an end of
    // file that cannot come while `to_helper` is still open.
    std::string requested() {
        std::string all;
        char buffer[256];
        ssize_t count;
        int flags = ::fcntl(helper_in.get(), F_GETFL);
        ::fcntl(helper_in.get(), F_SETFL, flags | O_NONBLOCK);
        while ((count = ::read(helper_in.get(), buffer, sizeof buffer)) > 0)
            all.append(buffer, static_cast<std::size_t>(count));
        return all;
    }
    // A short write fails the test, so a scripted answer is either fully in the pipe or the case
    // stops there.
    void answer(std::string const& bytes) {
        ASSERT_EQ(::write(helper_out.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    UniqueFd helper_in, to_helper, from_helper, helper_out;
};

// Both answers go out in one write, so the reader's first read can take both lines at once. The
// second request still gets the second line, which shows that the reader keeps the bytes past the
// first line feed between calls.
TEST(HelperExchange, writes_one_line_and_reads_one_answer_keeping_what_follows) {
    Pipes pipes;
    ResponseLineReader reader(pipes.from_helper.get());
    pipes.answer("{\"error\":null}\n{\"error\":\"Falhou\"}\n");
    EXPECT_TRUE(audio_helper_request(pipes.to_helper.get(), reader, AcquireRequest{"t", {7}}).has_value());
    EXPECT_EQ(pipes.requested(), "{\"operation\":\"acquire\",\"token\":\"t\",\"owned_processes\":[7]}\n");
    auto second = audio_helper_request(pipes.to_helper.get(), reader, ReleaseRequest{"t"});
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().text, "Falhou");
}

// One scripted helper behaviour. `peer` prepares the pipes before the request is sent. `expected`
// is the whole error text, or only a prefix when it ends with an ellipsis.
struct PeerCase {
    std::string name;
    std::function<void(Pipes&)> peer;
    std::string expected;
};
// Lets gtest show a case by its name in failure messages.
std::ostream& operator<<(std::ostream& out, PeerCase const& c) { return out << c.name; }

class HelperExchangeFailures : public testing::TestWithParam<PeerCase> {};

TEST_P(HelperExchangeFailures, give_their_texts) {
    Pipes pipes;
    GetParam().peer(pipes);
    ResponseLineReader reader(pipes.from_helper.get());
    auto result = audio_helper_request(pipes.to_helper.get(), reader, RecoverRequest{});
    ASSERT_FALSE(result.has_value());
    auto const& expected = GetParam().expected;
    // The ellipsis is three bytes in UTF-8, so dropping the last three bytes leaves the prefix.
    // For example, "…: syntax error…" is compared without its final three bytes, against the start
    // of the text.
    if (expected.ends_with("…"))
        EXPECT_TRUE(result.error().text.starts_with(expected.substr(0, expected.size() - 3))) << result.error().text;
    else
        EXPECT_EQ(result.error().text, expected);
}

// Closing `helper_in` leaves the request pipe with no reader, so the write fails with EPIPE, which
// is error 32. An empty error text is still a failure, which is distinct from the null of a
// success.
INSTANTIATE_TEST_SUITE_P(
    Table, HelperExchangeFailures,
    testing::Values(
        PeerCase{"helper_gone_before_the_request", [](Pipes& p) { p.helper_in.reset(); }, "Broken pipe (os error 32)"},
        PeerCase{"helper_ended_before_answering", [](Pipes& p) { p.helper_out.reset(); }, HELPER_ENDED_UNEXPECTEDLY},
        PeerCase{"answer_not_utf8",
                 [](Pipes& p) {
                     p.answer("{\"error\":\"\xff\"}\n");
                 },
                 INVALID_UTF8},
        PeerCase{"answer_not_a_response", [](Pipes& p) { p.answer("[]\n"); }, "Resposta de áudio inválida: invalid length 0…"},
        PeerCase{"answer_cut_short",
                 [](Pipes& p) {
                     // The answer stops in the middle of an object and the write end is then
                     // closed, so the reader meets end of file before any line feed.
                     p.answer("{\"error\":");
                     p.helper_out.reset();
                 },
                 "Resposta de áudio inválida: syntax error…"},
        PeerCase{"answer_with_empty_text", [](Pipes& p) { p.answer("{\"error\":\"\"}\n"); }, ""}),
    [](auto const& info) { return info.param.name; });

// The real loop runs on a thread over the far ends of the same pipes, so what the desktop side
// serializes and what the loop parses are checked against each other.
TEST(HelperExchange, talks_to_the_real_loop) {
    vrel::test::TempFolder folder;
    fake::FakeAudioBackend backend;
    // Pid 300 is not the desktop's pid of 50, so an acquire mutes this stream.
    backend.add_stream("player", 300);
    fake::FakeProcessTable processes(100);
    fake::FakeControlLock lock(std::make_shared<fake::FakeLockTable>(), "helper");
    fake::FakeClock clock;
    HelperPlatform platform{backend, processes, lock, clock};
    Pipes pipes;
    Result<void> ended;
    // `helper_out` is closed after the loop returns, so the reader sees the end of output the way
    // it would when the helper process exits.
    std::thread helper([&] {
        ended = run_helper_loop(platform, 50, folder.file("audio-recovery"),
                                {pipes.helper_in.get(), pipes.helper_out.get(), TerminationSignals::Ignore});
        pipes.helper_out.reset();
    });
    ResponseLineReader reader(pipes.from_helper.get());
    EXPECT_TRUE(audio_helper_request(pipes.to_helper.get(), reader, AcquireRequest{"t", {}}).has_value());
    EXPECT_EQ(backend.muted("player"), true);
    EXPECT_TRUE(audio_helper_request(pipes.to_helper.get(), reader, ReleaseRequest{"t"}).has_value());
    EXPECT_EQ(backend.muted("player"), false);
    // Closing the request pipe is the end of input, which makes the loop restore everything and
    // return success.
    pipes.to_helper.reset();
    helper.join();
    EXPECT_TRUE(ended.has_value());
}

} // namespace
} // namespace vrel::audio
