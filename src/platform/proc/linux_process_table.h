#pragma once
// Processes as /proc shows them: liveness and start time of one process, and the parent and
// executable name of every process.
//
// Loop thread of the helper only; no state is kept between calls.

#include "core/util/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vrel::platform {

enum class ProcessStatus { Running, Exited, Absent };

struct ProcessState {
    std::uint64_t started = 0; // start time after boot in clock ticks; meaningless when Absent
    ProcessStatus status = ProcessStatus::Absent;
    bool operator==(ProcessState const&) const = default;
};

struct ProcessRecord {
    std::uint32_t pid = 0;
    std::uint32_t parent_pid = 0;
    std::string name; // the executable's file name, not the kernel's 15-byte command name
    bool operator==(ProcessRecord const&) const = default;
};

class LinuxProcessTable {
public:
    // An entry that cannot be read (gone, never there, not ours to read) is Absent: a process
    // whose state cannot be read counts as not alive. A zombie is Exited. Never fails.
    Result<ProcessState> process_state(std::uint32_t pid) const;

    // Every process that can be read at the moment of the walk; those that end during the
    // walk are left out. Fails only when /proc itself cannot be listed.
    Result<std::vector<ProcessRecord>> list_processes() const;

    // The file name of the process's executable (/proc/PID/exe, else argv[0] of
    // /proc/PID/cmdline); empty when neither can be read (kernel threads, ended processes).
    static std::string executable_name(std::uint32_t pid);
};

} // namespace vrel::platform
