#pragma once
// The request channel inside the helper: the reader thread sends what it made of each input
// line (a request, or the text of why the line cannot be understood) and the loop thread
// receives the items in arrival order. Unbounded; the loop can wait on fd() with poll.

#include "core/audio/helper_protocol.h"
#include "core/util/result.h"
#include "core/util/unique_fd.h"

#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace vrel::audio {

// A request, or the failure text of a line that could not be read or understood.
using RequestItem = Result<Request>;

class RequestChannel {
public:
    static Result<std::shared_ptr<RequestChannel>> create();
    RequestChannel(UniqueFd read_end, UniqueFd write_end)
        : m_notify_read(std::move(read_end)), m_notify_write(std::move(write_end)) {}

    // Sending side (the reader thread). False when the loop has gone: the reader stops.
    bool send(RequestItem item);
    // The input has ended; nothing more will be sent.
    void close_sending();

    // Receiving side (the loop thread).
    std::optional<RequestItem> try_receive();
    bool sending_closed() const;
    void close_receiving();
    // Readable after a send or the end of input; drain() before looking again.
    int fd() const { return m_notify_read.get(); }
    void drain() const;

private:
    void notify() const;

    mutable std::mutex m_mutex;
    std::deque<RequestItem> m_items;
    bool m_sending_closed = false;
    bool m_receiving_closed = false;
    UniqueFd m_notify_read;
    UniqueFd m_notify_write;
};

} // namespace vrel::audio
