/*
 * A mutex-guarded queue carries request items from the reader thread to the loop thread, with a
 * non-blocking pipe as the wakeup. Each send and the close of sending write one byte to the pipe.
 * The loop polls fd(), calls drain(), and then calls try_receive() until it returns nothing, so a
 * byte written after the drain keeps fd() readable for the next wait.
 */
#include "core/audio/request_channel.h"

#include "core/audio/io_error.h"

#include <fcntl.h>
#include <unistd.h>

namespace vrel::audio {

Result<std::shared_ptr<RequestChannel>> RequestChannel::create() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail(last_io_error_text());
    return std::make_shared<RequestChannel>(UniqueFd(fds[0]), UniqueFd(fds[1]));
}

// The item is queued before the byte is written, so a loop woken by that byte always finds it.
// Once receiving is closed, items are refused instead of piling up.
bool RequestChannel::send(RequestItem item) {
    {
        std::lock_guard lock(m_mutex);
        if (m_receiving_closed)
            return false;
        m_items.push_back(std::move(item));
    }
    notify();
    return true;
}

void RequestChannel::close_sending() {
    {
        std::lock_guard lock(m_mutex);
        m_sending_closed = true;
    }
    notify();
}

std::optional<RequestItem> RequestChannel::try_receive() {
    std::lock_guard lock(m_mutex);
    if (m_items.empty())
        return std::nullopt;
    auto item = std::move(m_items.front());
    m_items.pop_front();
    return item;
}

bool RequestChannel::sending_closed() const {
    std::lock_guard lock(m_mutex);
    return m_sending_closed;
}

// Queued items are dropped here, and every later send returns false, which stops the reader.
void RequestChannel::close_receiving() {
    std::lock_guard lock(m_mutex);
    m_receiving_closed = true;
    m_items.clear();
}

// Reads until read stops returning data. On this non-blocking pipe, an empty pipe ends the loop
// instead of blocking it.
void RequestChannel::drain() const {
    char buffer[256];
    while (::read(m_notify_read.get(), buffer, sizeof buffer) > 0) {
    }
}

void RequestChannel::notify() const {
    char const byte = 1;
    // A full pipe already tells the loop to look; nothing is lost by a failed write.
    [[maybe_unused]] auto written = ::write(m_notify_write.get(), &byte, 1);
}

} // namespace vrel::audio
