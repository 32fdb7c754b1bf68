/*
 * Runs the helper process's loop. HelperRun sets up a request channel fed by a reader thread, a
 * wake channel the audio backend signals and, if asked for, a signal watcher. It then answers each
 * request and runs a pass after every event, at least every PASS_INTERVAL. The runs share the set
 * of tokens in m_state (the acquires still holding control), the lock, and m_pending, a pass
 * failure kept for a later answer. start must succeed before serve. After serve, final_restore
 * runs unless a failed lock release set m_fatal.
 */
#include "core/audio/helper_loop.h"

#include "core/audio/audio_control_lock.h"
#include "core/audio/io_error.h"
#include "core/audio/journal_file.h"
#include "core/audio/journal_recovery.h"
#include "core/audio/request_channel.h"
#include "core/audio/request_reader.h"
#include "core/audio/session_catalog.h"
#include "core/audio/session_control.h"
#include "core/audio/termination_signals.h"
#include "core/audio/wake_channel.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <poll.h>
#include <unistd.h>

namespace vrel::audio {

namespace {

using namespace std::chrono_literals;

// This is both the poll deadline and the pause between final restore attempts.
constexpr auto PASS_INTERVAL = 100ms;
// That is one restore plus up to 20 retries, with about 2 s of pauses at 100 ms each.
constexpr int FINAL_RESTORE_ATTEMPTS = 21;
constexpr char HELPER_ENDED[] = "O processo de recuperação de áudio já encerrou";

struct InputEnded {};
struct PassDue {};      // the deadline passed, or the sound server woke the loop
struct Terminated {};   // SIGTERM, SIGHUP or SIGINT: handled like the end of input
using LoopEvent = std::variant<RequestItem, InputEnded, PassDue, Terminated>;


// Example: "a" and "b" give "a; restauração: b".
std::string joined_failure(std::string const& capture, std::string const& restore) {
    return capture + "; restauração: " + restore;
}

ResponseError as_response(Result<void> const& result) {
    if (result)
        return std::nullopt;
    return result.error().text;
}

class HelperRun {
public:
    HelperRun(HelperPlatform& platform, std::uint32_t parent_pid, std::string journal_directory, HelperStreams streams)
        : m_platform(platform), m_parent_pid(parent_pid), m_directory(std::move(journal_directory)),
          m_streams(streams), m_catalog(platform.audio, platform.processes, parent_pid), m_lock(platform.lock) {}

    ~HelperRun() {
        m_lock.close();
        // m_requests is still null when start failed before creating the channel.
        if (m_requests)
            m_requests->close_receiving();
    }

    Result<void> run() {
        TRY(start());
        auto served = serve();
        // A failed lock release ends the run without restoring. Otherwise a failed final restore
        // is returned in place of serve's result.
        if (m_fatal)
            return served;
        auto restored = final_restore();
        if (!restored)
            return restored;
        return served;
    }

private:
    Result<void> start() {
        // The channel is shared with the reader thread started on the next line.
        m_requests = TRY(RequestChannel::create());
        TRY(start_request_reader(m_streams.input_fd, m_requests));
        m_wake.emplace(TRY(WakeChannel::create()));
        m_platform.audio.attach_wake(m_wake->sender());
        if (m_streams.signals == TerminationSignals::Watch)
            m_signals = TRY(TerminationSignalWatcher::install());

        // Sessions left muted by a helper that died are put back before anything else; who
        // holds the lock, and how the recovery went, is not reported here.
        if (m_lock.take())
            (void)recover_journals(m_directory, m_catalog, m_platform.processes);
        // The lock is given up again even after recovery, so the run holds it only while handling
        // requests.
        TRY(m_lock.release());

        auto const own_pid = m_platform.processes.own_pid();
        // The own process's start time goes into the journal owner, and from there into the
        // journal file's name.
        auto const own = TRY(m_platform.processes.state(own_pid));
        if (own.status == ProcessStatus::Absent)
            return fail(HELPER_ENDED);

        if (auto created = create_journal_directory(m_directory); !created)
            return fail("Diário de restauração indisponível: " + created.error().text);
        JournalOwner const owner{own_pid, own.started, m_parent_pid};
        // The record starts with no originals, and write_journal deletes a file whose record has
        // none.
        m_journal = HelperJournal{join_path(m_directory, journal_file_name(owner)), JournalRecord{JOURNAL_VERSION, owner, {}}};
        return {};
    }

    // The request loop; its result is the loop's (the end of input, or a failed response write).
    Result<void> serve() {
        while (true) {
            // The deadline is recomputed on each turn, and every event, a request included, is
            // followed by a pass.
            auto event = wait_until(m_platform.clock.now() + PASS_INTERVAL);
            if (std::holds_alternative<InputEnded>(event) || std::holds_alternative<Terminated>(event))
                return {};
            if (auto* item = std::get_if<RequestItem>(&event)) {
                auto response = respond(std::move(*item));
                // This runs before the response is written. So when a release leaves nothing
                // controlled, the lock is already given up by the time the desktop reads the
                // answer.
                TRY(idle_step());
                TRY(write_whole(m_streams.output_fd, response_line(response)));
            }
            pass();
            TRY(idle_step());
        }
    }

    LoopEvent wait_until(Clock::TimePoint deadline) {
        while (true) {
            // Looked at before the queue, so that a steady stream of requests cannot keep a
            // termination signal waiting.
            if (termination_requested())
                return Terminated{};
            // Looked at before the queue: once the input has ended, every item is queued.
            bool const ended = m_requests->sending_closed();
            if (auto item = m_requests->try_receive())
                return std::move(*item);
            if (ended)
                return InputEnded{};
            // Rounding up turns a remaining 0.3 ms into a 1 ms poll instead of an early PassDue.
            auto const left = std::chrono::ceil<std::chrono::milliseconds>(deadline - m_platform.clock.now());
            if (left <= 0ms)
                return PassDue{};
            // poll ignores a negative fd, so without a watcher the third slot never reports.
            pollfd fds[3] = {{m_requests->fd(), POLLIN, 0}, {m_wake->fd(), POLLIN, 0}, {-1, POLLIN, 0}};
            if (m_signals)
                fds[2].fd = m_signals->fd();
            int ready = ::poll(fds, 3, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return PassDue{};
            // Signals are checked before the wake channel, and both before requests.
            if (fds[2].revents != 0)
                return Terminated{};
            if (fds[1].revents != 0)
                return PassDue{};
            // Otherwise it is the request channel's notice; after draining it, the loop goes back
            // to try_receive.
            m_requests->drain();
        }
    }

    bool termination_requested() const {
        if (!m_signals)
            return false;
        pollfd signal_fd{m_signals->fd(), POLLIN, 0};
        // A zero timeout checks for a pending signal without waiting.
        return ::poll(&signal_fd, 1, 0) > 0;
    }

    ResponseError respond(RequestItem item) {
        if (!item)
            return INVALID_COMMAND_PREFIX + item.error().text;
        struct Visitor {
            HelperRun& run;
            ResponseError operator()(RecoverRequest const&) {
                if (auto taken = run.m_lock.take(); !taken)
                    return taken.error().text;
                return as_response(recover_journals(run.m_directory, run.m_catalog, run.m_platform.processes));
            }
            ResponseError operator()(AcknowledgeRecoveryRequest const&) {
                if (auto taken = run.m_lock.take(); !taken)
                    return taken.error().text;
                return as_response(acknowledge_journals(run.m_directory, run.m_catalog, run.m_platform.processes));
            }
            ResponseError operator()(AcquireRequest& acquire) {
                if (auto taken = run.m_lock.take(); !taken)
                    return taken.error().text;
                return run.handle_acquire(acquire);
            }
            // Release is the only request that does not take the lock.
            ResponseError operator()(ReleaseRequest const& release) { return run.handle_release(release); }
        };
        return std::visit(Visitor{*this}, *item);
    }

    ResponseError handle_acquire(AcquireRequest& acquire) {
        // The owned processes are spared and recovery runs before any capture. A pending pass
        // failure is then reported instead of acquiring, and m_pending stays set because only a
        // release clears it.
        m_catalog.add_owned(acquire.owned_processes);
        auto recovered = recover_journals(m_directory, m_catalog, m_platform.processes);
        if (m_pending)
            return recovered ? *m_pending : recovered.error().text;
        if (!recovered)
            return recovered.error().text;
        // The token is added before capture. If capture fails, it is removed, and when no other
        // token remains the sessions are restored. Example: with no tokens, a failed capture and a
        // failed restore answer "capture text; restauração: restore text".
        m_state.tokens.insert(acquire.token);
        auto captured = capture();
        if (captured)
            return std::nullopt;
        m_state.tokens.erase(acquire.token);
        if (!m_state.tokens.empty())
            return captured.error().text;
        if (auto restored = restore(); !restored)
            return joined_failure(captured.error().text, restored.error().text);
        return captured.error().text;
    }

    ResponseError handle_release(ReleaseRequest const& release) {
        // Erasing a token that is not held changes nothing. Only the last release restores, and a
        // failed restore returns early, leaving m_pending as it was.
        m_state.tokens.erase(release.token);
        if (m_state.tokens.empty()) {
            if (auto restored = restore(); !restored)
                return restored.error().text;
        }
        // The pending pass failure is reported once, on this release, and cleared.
        return std::exchange(m_pending, std::nullopt);
    }

    void pass() {
        m_wake->drain();
        // With no tokens, m_pending records each restore's outcome, so a success clears it.
        if (m_state.tokens.empty()) {
            m_pending = as_response(restore());
        } else if (!m_pending) {
            // With tokens and no pending failure, capture runs again so that sessions which appear
            // later are muted too. A failure restores everything and is kept for the next answer.
            if (auto captured = capture(); !captured) {
                auto restored = restore();
                m_pending = restored ? captured.error().text
                                     : joined_failure(captured.error().text, restored.error().text);
            }
        } else if (auto restored = restore(); !restored) {
            m_pending = restored.error().text;
        }
    }

    // When nothing is controlled any more, the spared processes are forgotten and the lock is
    // given up for other helpers. A failed release ends the run at once (nothing to restore).
    Result<void> idle_step() {
        if (!m_state.idle())
            return {};
        m_catalog.clear_owned();
        if (auto released = m_lock.release(); !released) {
            // m_fatal makes run return this error without the final restore.
            m_fatal = true;
            return released;
        }
        return {};
    }

    Result<void> final_restore() {
        auto restored = restore();
        // Returns the last attempt's result.
        for (int attempt = 1; !restored && attempt < FINAL_RESTORE_ATTEMPTS; ++attempt) {
            m_platform.clock.sleep_for(PASS_INTERVAL);
            restored = restore();
        }
        return restored;
    }

    // Both dereference m_journal, which only a successful start sets.
    Result<void> capture() { return capture_session_originals(m_state, m_catalog, *m_journal); }
    Result<void> restore() { return restore_session_originals(m_state, m_catalog, *m_journal); }

    HelperPlatform& m_platform;
    std::uint32_t m_parent_pid;
    std::string m_directory;
    HelperStreams m_streams;
    SessionCatalog m_catalog;
    AudioControlLock m_lock;
    std::shared_ptr<RequestChannel> m_requests;
    std::optional<WakeChannel> m_wake;
    std::unique_ptr<TerminationSignalWatcher> m_signals;
    ControlState m_state;
    std::optional<HelperJournal> m_journal;
    // The failure of a periodic pass, held until an acquire or release reports it.
    ResponseError m_pending;
    bool m_fatal = false;
};

} // namespace

Result<void> run_helper_loop(HelperPlatform& platform, std::uint32_t parent_pid, std::string const& journal_directory,
                             HelperStreams streams) {
    HelperRun run(platform, parent_pid, journal_directory, streams);
    return run.run();
}

} // namespace vrel::audio
