/*
 * Extracts the command name, state letter, parent id and start time from the text of
 * /proc/PID/stat. parse_proc_stat takes the name between the first "(" and the last ")". It splits
 * the rest into fields and converts the two numbers with parse_decimal. has_exited classifies the
 * state letter.
 */
#include "platform/proc/proc_stat.h"

#include <charconv>
#include <vector>

namespace vrel::platform {

namespace {

// Runs of spaces and newlines separate fields, so none is empty: " S  1\n" gives "S" and "1".
std::vector<std::string_view> split_fields(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t position = 0;
    while (position < text.size()) {
        while (position < text.size() && (text[position] == ' ' || text[position] == '\n'))
            ++position;
        std::size_t end = position;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n')
            ++end;
        if (end > position)
            fields.push_back(text.substr(position, end - position));
        position = end;
    }
    return fields;
}

template <typename Number> std::optional<Number> parse_decimal(std::string_view text) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits. "12x", an empty text, a minus sign (these types are unsigned)
    // and an overflowing number all fail.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Positions counted from the field right after the command name (the state, field 3 of the file).
constexpr std::size_t STATE_FIELD = 0;
constexpr std::size_t PARENT_FIELD = 1;
constexpr std::size_t START_TIME_FIELD = 19; // field 22 of the file

} // namespace

std::optional<ProcStat> parse_proc_stat(std::string_view text) {
    auto open = text.find('(');
    auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    auto fields = split_fields(text.substr(close + 1));
    // At least 20 fields must follow the ")" so that index 19 exists, and the state must be a
    // single character.
    if (fields.size() <= START_TIME_FIELD || fields[STATE_FIELD].size() != 1)
        return std::nullopt;
    auto parent = parse_decimal<std::uint32_t>(fields[PARENT_FIELD]);
    auto start = parse_decimal<std::uint64_t>(fields[START_TIME_FIELD]);
    if (!parent || !start)
        return std::nullopt;
    return ProcStat{
        .comm = std::string(text.substr(open + 1, close - open - 1)),
        .state = fields[STATE_FIELD][0],
        .parent_pid = *parent,
        .start_ticks = *start,
    };
}

// Z is a zombie; X and x mark a process being torn down.
bool has_exited(char state) noexcept { return state == 'Z' || state == 'X' || state == 'x'; }

} // namespace vrel::platform
