#include "core/ground/diagnostic_line.h"

#include "core/config/identity.h"

#include <cstdio>

namespace vrel {

std::string diagnostic_line_prefix() { return "[" + std::string(PRODUCT_NAME) + "] "; }

void write_diagnostic_line(std::string_view message) {
    // One write per line, so lines of different threads do not interleave.
    std::string line = diagnostic_line_prefix();
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace vrel
