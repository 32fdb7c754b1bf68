#include "core/util/fatal.h"

#include <exception>
#include <unistd.h>

namespace vrel {

namespace {

// The terminate handler that install_fatal_hook puts in place; fatal() recognises the desktop
// mode by it, so the hook needs no state of its own.
[[noreturn]] void desktop_terminate_handler() noexcept { fatal_panic_hook(); }

} // namespace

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

void fatal() noexcept {
    if (std::get_terminate() == &desktop_terminate_handler)
        fatal_panic_hook();
    ::_exit(FATAL_EXIT_CODE);
}

void install_fatal_hook() noexcept { std::set_terminate(&desktop_terminate_handler); }

} // namespace vrel
