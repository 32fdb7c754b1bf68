#include "core/audio/io_error.h"

#include "core/util/write_all.h"

#include <cerrno>
#include <cstring>

namespace vrel::audio {

std::string io_error_text(int error_number) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be in the buffer.
    char const* text = ::strerror_r(error_number, buffer, sizeof buffer);
    return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

std::string last_io_error_text() { return io_error_text(errno); }

Result<void> write_whole(int fd, std::string_view bytes) {
    if (int error = write_all(fd, bytes))
        return fail(io_error_text(error));
    return {};
}

} // namespace vrel::audio
