#pragma once
// The wake channel: other threads (the sound server's callbacks) tell the helper's loop that
// something changed. A message carries nothing; it only ends the loop's current wait early.
// Backed by a non-blocking, close-on-exec pipe, so a send never blocks and is safe from any
// thread; sends to a channel whose loop has gone are ignored.

#include "core/util/result.h"
#include "core/util/unique_fd.h"

#include <memory>

namespace vrel::audio {

class WakePipe;

// The sending end; cheap to copy, usable from any thread.
class WakeSender {
public:
    WakeSender() = default; // sends nowhere
    explicit WakeSender(std::shared_ptr<WakePipe> pipe) : m_pipe(std::move(pipe)) {}
    void notify() const noexcept;

private:
    std::shared_ptr<WakePipe> m_pipe;
};

// The receiving end, owned by the loop.
class WakeChannel {
public:
    static Result<WakeChannel> create();
    WakeSender sender() const { return WakeSender(m_pipe); }
    int fd() const;      // readable while a message waits
    void drain() const;  // empties the channel

private:
    explicit WakeChannel(std::shared_ptr<WakePipe> pipe) : m_pipe(std::move(pipe)) {}
    std::shared_ptr<WakePipe> m_pipe;
};

} // namespace vrel::audio
