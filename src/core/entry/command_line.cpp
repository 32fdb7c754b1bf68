#include "core/entry/command_line.h"

#include <algorithm>
#include <charconv>

namespace vrel {

namespace {

std::optional<std::string_view> argument(std::span<char const* const> args, std::size_t position) {
    if (position >= args.size() || args[position] == nullptr)
        return std::nullopt;
    return std::string_view(args[position]);
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A run of one or more characters that are not separators, starting at `from`; returns its end.
std::size_t component_end(std::string_view path, std::size_t from) {
    std::size_t end = from;
    while (end < path.size() && !is_separator(path[end]))
        ++end;
    return end;
}

} // namespace

bool is_helper_mode(std::span<char const* const> args) { return argument(args, 1) == HELPER_FLAG; }

std::optional<std::uint32_t> parse_process_id(std::string_view text) {
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0)
        return std::nullopt;
    return value;
}

bool is_windows_absolute_path(std::string_view path) {
    if (path.size() >= 3 && is_drive_letter(path[0]) && path[1] == ':' && is_separator(path[2]))
        return true;
    if (path.size() < 2 || !is_separator(path[0]) || !is_separator(path[1]))
        return false;
    // Device ("\\.\") and verbatim ("\\?\") prefixes.
    if (path.size() >= 4 && (path[2] == '.' || path[2] == '?') && is_separator(path[3]))
        return true;
    // UNC: "\\server\share".
    std::size_t server_end = component_end(path, 2);
    if (server_end == 2 || server_end >= path.size())
        return false;
    return component_end(path, server_end + 1) > server_end + 1;
}

bool is_absolute_journal_directory(std::string_view path) { return path.starts_with('/'); }

Result<HelperCommandLine> parse_helper_command_line(std::span<char const* const> args) {
    auto pid_text = argument(args, 2);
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
    return std::ranges::any_of(args, [](char const* arg) { return arg && std::string_view(arg) == DIAGNOSTIC_FLAG; });
}

} // namespace vrel
