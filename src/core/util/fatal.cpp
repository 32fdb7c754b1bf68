#include "core/util/fatal.h"

#include <exception>
#include <unistd.h>

namespace vrel {

void fatal_panic_hook() noexcept {
    // write(2) is unbuffered and async-signal-safe; a short write has nowhere better to go.
    char const* line = FATAL_LINE;
    size_t left = sizeof(FATAL_LINE) - 1;
    while (left > 0) {
        ssize_t written = ::write(STDERR_FILENO, line, left);
        if (written <= 0)
            break;
        line += written;
        left -= static_cast<size_t>(written);
    }
    ::_exit(FATAL_EXIT_CODE);
}

void install_fatal_hook() noexcept { std::set_terminate([] { fatal_panic_hook(); }); }

} // namespace vrel
