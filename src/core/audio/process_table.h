#pragma once
// The helper's view of the machine's processes. Implemented on Linux from /proc
// (src/platform/proc/), in tests by FakeProcessTable (src/platform/fake/).
//
// Thread: the helper's loop thread only.

#include "core/util/result.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vrel::audio {

enum class ProcessStatus {
    Running, // alive (any state but zombie)
    Exited,  // a zombie: it has ended, its entry is still there
    Absent,  // no process has this id
};

struct ProcessState {
    // When the process started, in clock ticks since boot (field 22 of /proc/PID/stat), never
    // wall time. Together with the id it recognises a process again after the id is reused.
    // Meaningful only when status is not Absent.
    std::uint64_t started = 0;
    ProcessStatus status = ProcessStatus::Absent;

    bool operator==(ProcessState const&) const = default;
};

class ProcessTable {
public:
    virtual ~ProcessTable() = default;

    // The process that runs this code.
    virtual std::uint32_t own_pid() = 0;

    // Absent when there is no /proc entry for the id; an error text when the entry exists but
    // cannot be read. (The journal scans end with that text rather than judge the owner.)
    virtual Result<ProcessState> state(std::uint32_t pid) = 0;

    // The parent's id (field 4 of /proc/PID/stat); nullopt when the process is gone or its
    // entry cannot be read. Process 1 and kernel threads report 0.
    virtual std::optional<std::uint32_t> parent_of(std::uint32_t pid) = 0;

    // The file name of the process's executable (the last component of /proc/PID/exe, without
    // a " (deleted)" suffix), not the 15-character comm; nullopt when it cannot be read.
    virtual std::optional<std::string> executable_name(std::uint32_t pid) = 0;
};

} // namespace vrel::audio
