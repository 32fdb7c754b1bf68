#pragma once
// How the helper words a failed system call: the system's description followed by
// " (os error {code})", e.g. "No such file or directory (os error 2)".

#include "core/util/result.h"

#include <string>
#include <string_view>

namespace vrel::audio {

std::string io_error_text(int error_number);
// io_error_text of the current errno.
std::string last_io_error_text();

// Writes all of `bytes`; a failure is told with io_error_text.
Result<void> write_whole(int fd, std::string_view bytes);

} // namespace vrel::audio
