/*
 * The loop's WakeChannel and every WakeSender share one WakePipe through a shared_ptr, so the
 * pipe's descriptors close only when the last holder is gone. A sender writes one byte, and the
 * loop polls fd() and drains it.
 */
#include "core/audio/wake_channel.h"

#include "core/audio/io_error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vrel::audio {

class WakePipe {
public:
    WakePipe(UniqueFd read_end, UniqueFd write_end) : m_read(std::move(read_end)), m_write(std::move(write_end)) {}
    int read_fd() const { return m_read.get(); }
    int write_fd() const { return m_write.get(); }

private:
    UniqueFd m_read;
    UniqueFd m_write;
};

void WakeSender::notify() const noexcept {
    // A default-constructed sender holds no pipe, so its notify does nothing.
    if (!m_pipe)
        return;
    char const byte = 1;
    // A full pipe already holds a wake; a failed send is ignored by design.
    [[maybe_unused]] auto written = ::write(m_pipe->write_fd(), &byte, 1);
}

Result<WakeChannel> WakeChannel::create() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail(last_io_error_text());
    return WakeChannel(std::make_shared<WakePipe>(UniqueFd(fds[0]), UniqueFd(fds[1])));
}

int WakeChannel::fd() const { return m_pipe->read_fd(); }

// Reads in 256-byte chunks until the non-blocking pipe is empty, so many pending wakes end a
// single wait.
void WakeChannel::drain() const {
    char buffer[256];
    while (::read(m_pipe->read_fd(), buffer, sizeof buffer) > 0) {
    }
}

} // namespace vrel::audio
