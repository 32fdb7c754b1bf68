#pragma once
// How the helper words a failed system call: the system's description followed by
// " (os error {code})", e.g. "No such file or directory (os error 2)".

#include <string>

namespace vrel::audio {

std::string io_error_text(int error_number);
// io_error_text of the current errno.
std::string last_io_error_text();

} // namespace vrel::audio
