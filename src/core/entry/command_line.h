#pragma once
// The command line decides the mode before anything else happens: the audio helper process
// (started by the desktop as its child) or the desktop application.

#include "core/util/result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vrel {

inline constexpr std::string_view HELPER_FLAG = "--workshop-audio-helper";
inline constexpr std::string_view JOURNAL_DIRECTORY_FLAG = "--journal-directory";
inline constexpr std::string_view DIAGNOSTIC_FLAG = "--diagnostic";

inline constexpr char INVALID_HELPER_PID[] = "Identificador do processo de áudio inválido";
inline constexpr char MISSING_JOURNAL_FLAG[] = "Diário de recuperação não informado";
inline constexpr char INVALID_JOURNAL_DIRECTORY[] = "Diretório de recuperação inválido";

struct HelperCommandLine {
    std::uint32_t parent_pid;
    std::string journal_directory;
};

// True when position 1 is exactly the helper flag; position 0 is the executable.
bool is_helper_mode(std::span<char const* const> args);

// Reads positions 2 to 4 in order; the first failure decides and is one of the three texts
// above. Positions 5 and later are ignored.
Result<HelperCommandLine> parse_helper_command_line(std::span<char const* const> args);

// One or more ASCII digits, optionally after a single "+", leading zeros allowed, within the
// unsigned 32-bit range and not 0.
std::optional<std::uint32_t> parse_process_id(std::string_view text);

// The journal directory's rule on this platform: absolute by POSIX rules (a leading "/").
bool is_absolute_journal_directory(std::string_view path);

// True when any argument, the executable's path included, is exactly "--diagnostic".
bool has_diagnostic_flag(std::span<char const* const> args);

} // namespace vrel
