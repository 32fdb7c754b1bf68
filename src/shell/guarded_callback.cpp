#include "shell/guarded_callback.h"

#include "core/ground/diagnostic_line.h"

#include <string>

namespace vrel::shell {

void report_escaped_exception(std::string_view callback) noexcept {
    try {
        write_diagnostic_line(std::string(ESCAPED_EXCEPTION_TEXT) + std::string(callback));
    } catch (...) {
        // Out of memory even for the line: the callback's fallback still holds.
    }
}

} // namespace vrel::shell
