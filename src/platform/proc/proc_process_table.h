#pragma once
// The machine's processes as /proc shows them.
//
// Loop thread of the helper only; nothing is kept between calls, every answer is read afresh.

#include "core/audio/process_table.h"

namespace vrel::platform {

class ProcProcessTable final : public audio::ProcessTable {
public:
    std::uint32_t own_pid() override;

    // From /proc/PID/stat: a zombie (or a process being torn down) has Exited; no entry is
    // Absent; an entry that exists but cannot be read or parsed is an error text.
    Result<audio::ProcessState> state(std::uint32_t pid) override;

    std::optional<std::uint32_t> parent_of(std::uint32_t pid) override;

    // The file name of /proc/PID/exe (a " (deleted)" suffix taken off); when that link cannot be
    // read (another user's process), the file name of argv[0] from /proc/PID/cmdline.
    std::optional<std::string> executable_name(std::uint32_t pid) override;
};

} // namespace vrel::platform
