#pragma once
// The running program file and how an update takes its place: found through /proc/self/exe,
// replaced atomically (a new file beside it in the same folder, flushed, renamed over it, the
// folder flushed), and started again detached with the arguments of this process.
//
// Blocking file and process work: the blocking pool only. Errors are short English texts with
// the system's cause, for tests and diagnostics.

#include "core/util/result.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vrel::update {

// The path of the program file that `exe_link` (/proc/self/exe, /proc/PID/exe) runs. When that
// file has been replaced or removed since the process started (another instance installed an
// update), the path is still the program's own, now holding another file or none: the path of a
// regular file there, or a failure when there is none. Never the kernel's "… (deleted)" name.
Result<std::filesystem::path> program_path_of(std::filesystem::path const& exe_link);

// The path of the program file of this process: program_path_of("/proc/self/exe").
Result<std::filesystem::path> running_program_path();

// The arguments this process was started with, the program name first (/proc/self/cmdline).
Result<std::vector<std::string>> own_arguments();

// Writes `program` beside `target` (O_EXCL, O_NOFOLLOW, mode 0755), flushes it, renames it over
// `target` and flushes the folder. Bytes that are no program of the kind this machine runs (see
// program_image.h) are refused before anything is written. Any failure before the rename removes
// the new file and leaves `target` as it was; a folder that may not be written is such a failure.
Result<void> replace_program_file(std::filesystem::path const& target, std::span<std::uint8_t const> program);

// Starts `program` with `arguments` (arguments[0] included) in a session of its own, standard
// input from /dev/null, no descriptor above standard error inherited, and does not wait for it.
// Fails when it could not be started (for example, not executable).
Result<void> start_detached(std::filesystem::path const& program, std::vector<std::string> const& arguments);

} // namespace vrel::update
