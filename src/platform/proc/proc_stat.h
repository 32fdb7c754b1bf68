#pragma once
// The few fields of /proc/PID/stat the helper needs, parsed from the file's text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vrel::platform {

struct ProcStat {
    std::string comm;       // as the kernel keeps it: at most 15 bytes, any bytes but NUL
    char state = '?';       // R, S, D, Z, X, ...
    std::uint32_t parent_pid = 0;
    std::uint64_t start_ticks = 0; // start time after boot, in clock ticks
};

// Parses the text of /proc/PID/stat. The command name sits between the first "(" and the
// LAST ")": it may itself hold spaces and parentheses. Nothing on a malformed text.
std::optional<ProcStat> parse_proc_stat(std::string_view text);

// True for a process that has ended but is not reaped yet (zombie) or is being torn down.
bool has_exited(char state) noexcept;

} // namespace vrel::platform
