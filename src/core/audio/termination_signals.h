#pragma once
// SIGTERM, SIGHUP and SIGINT, while an object of this class lives, end the helper's loop like
// the end of its input (so the sessions are restored before the process exits). The handler
// only writes a byte to a close-on-exec pipe that the loop polls. One watcher per process at a
// time; the earlier handlers come back when it is destroyed.

#include "core/util/result.h"
#include "core/util/unique_fd.h"

#include <csignal>
#include <memory>

namespace vrel::audio {

class TerminationSignalWatcher {
    // Only install() makes one: the constructor asks for this key, which only the class can name.
    struct MadeByInstall {
        explicit MadeByInstall() = default;
    };

public:
    static Result<std::unique_ptr<TerminationSignalWatcher>> install();
    TerminationSignalWatcher(MadeByInstall, UniqueFd read_end, UniqueFd write_end)
        : m_read(std::move(read_end)), m_write(std::move(write_end)) {}
    ~TerminationSignalWatcher();
    TerminationSignalWatcher(TerminationSignalWatcher const&) = delete;
    TerminationSignalWatcher& operator=(TerminationSignalWatcher const&) = delete;

    // Readable once one of the signals has arrived.
    int fd() const { return m_read.get(); }

private:
    UniqueFd m_read;
    UniqueFd m_write;
    struct sigaction m_previous[3] = {};
};

} // namespace vrel::audio
