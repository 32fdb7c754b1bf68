#include "core/app/diagnostic_line.h"

#include <cstdio>
#include <string>

namespace vrel {

void write_diagnostic_line(std::string_view message) {
    // One write per line, so lines of different threads do not interleave.
    std::string line = "[Vrel Quivra] ";
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace vrel
