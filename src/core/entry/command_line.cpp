/*
 * Checks the helper-mode command line by position: the flag at 1, the parent's process id at 2,
 * the journal flag at 3 and an absolute directory at 4, failing at the first bad position.
 */
#include "core/entry/command_line.h"

#include <algorithm>
#include <charconv>

namespace vrel {

namespace {

// A null entry counts as absent, like a position past the end.
std::optional<std::string_view> argument(std::span<char const* const> args, std::size_t position) {
    if (position >= args.size() || args[position] == nullptr)
        return std::nullopt;
    return std::string_view(args[position]);
}

} // namespace

bool is_helper_mode(std::span<char const* const> args) { return argument(args, 1) == HELPER_FLAG; }

std::optional<std::uint32_t> parse_process_id(std::string_view text) {
    if (text.starts_with('+'))
        text.remove_prefix(1);
    // Only digits reach from_chars; "+0042" becomes "0042" and parses to 42.
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "4294967296" overflows 32 bits and fails here; 0 is refused as a process id.
    if (error != std::errc() || end != text.data() + text.size() || value == 0)
        return std::nullopt;
    return value;
}

bool is_absolute_journal_directory(std::string_view path) { return path.starts_with('/'); }

Result<HelperCommandLine> parse_helper_command_line(std::span<char const* const> args) {
    auto pid_text = argument(args, 2);
    // A missing position 2 and unreadable text give the same failure.
    auto pid = pid_text ? parse_process_id(*pid_text) : std::nullopt;
    if (!pid)
        return fail(INVALID_HELPER_PID);
    if (argument(args, 3) != JOURNAL_DIRECTORY_FLAG)
        return fail(MISSING_JOURNAL_FLAG);
    auto directory = argument(args, 4);
    if (!directory || !is_absolute_journal_directory(*directory))
        return fail(INVALID_JOURNAL_DIRECTORY);
    return HelperCommandLine{*pid, std::string(*directory)};
}

bool has_diagnostic_flag(std::span<char const* const> args) {
    // Null entries are skipped, never compared.
    return std::ranges::any_of(args, [](char const* arg) { return arg && std::string_view(arg) == DIAGNOSTIC_FLAG; });
}

} // namespace vrel
