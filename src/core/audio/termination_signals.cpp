/*
 * Installs one handler for SIGTERM, SIGHUP and SIGINT that writes a byte to a non-blocking pipe
 * published through an atomic, so the loop can poll the read end. The previous handlers are kept
 * per signal in m_previous, and the destructor puts them back before it unpublishes the pipe.
 */
#include "core/audio/termination_signals.h"

#include "core/audio/io_error.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vrel::audio {

namespace {

constexpr std::array<int, 3> SIGNALS = {SIGTERM, SIGHUP, SIGINT};

// The one thing a signal handler can reach: the write end of the watcher's pipe.
std::atomic<int> g_signal_pipe{-1};

void on_termination_signal(int) noexcept {
    // errno is saved and restored so that the handler's write does not change it under the
    // interrupted code.
    int saved = errno;
    int fd = g_signal_pipe.load();
    if (fd >= 0) {
        char const byte = 1;
        [[maybe_unused]] auto written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

Result<std::unique_ptr<TerminationSignalWatcher>> TerminationSignalWatcher::install() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail(last_io_error_text());
    auto watcher = std::make_unique<TerminationSignalWatcher>(MadeByInstall(), UniqueFd(fds[0]), UniqueFd(fds[1]));
    // The pipe is published before any sigaction, so a signal that arrives as soon as a handler is
    // in place already finds a write end.
    g_signal_pipe.store(watcher->m_write.get());
    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    // SA_RESTART makes most system calls interrupted by these signals resume instead of failing
    // with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < SIGNALS.size(); ++i)
        if (::sigaction(SIGNALS[i], &action, &watcher->m_previous[i]) != 0)
            return fail(last_io_error_text());
    return watcher;
}

TerminationSignalWatcher::~TerminationSignalWatcher() {
    for (std::size_t i = 0; i < SIGNALS.size(); ++i)
        ::sigaction(SIGNALS[i], &m_previous[i], nullptr);
    g_signal_pipe.store(-1);
}

} // namespace vrel::audio
