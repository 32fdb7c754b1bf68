#include "core/audio/unique_fd.h"

#include <unistd.h>

namespace vrel::audio {

void UniqueFd::reset(int fd) noexcept {
    int old = std::exchange(m_fd, fd);
    // A close that fails still frees the number (Linux); retrying could close another's.
    if (old >= 0)
        ::close(old);
}

} // namespace vrel::audio
