/*
 * Writes a whole buffer to a descriptor, retrying after EINTR and after short writes.
 */
#include "core/util/write_all.h"

#include <cerrno>
#include <unistd.h>

namespace vrel {

int write_all(int fd, void const* data, std::size_t size) noexcept {
    auto const* next = static_cast<std::uint8_t const*>(data);
    while (size > 0) {
        ssize_t written = ::write(fd, next, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        // A write of zero bytes would loop forever, so it counts as EIO.
        if (written == 0)
            return EIO;
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

} // namespace vrel
