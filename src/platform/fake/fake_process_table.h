#pragma once
// An in-memory process table for the helper's tests: processes with a start time, a status, a
// parent and an executable name; ids whose entry "cannot be read".

#include "core/audio/process_table.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace vrel::fake {

class FakeProcessTable final : public audio::ProcessTable {
public:
    struct Process {
        std::uint64_t started = 0;
        audio::ProcessStatus status = audio::ProcessStatus::Running;
        std::uint32_t parent = 1;
        std::string name;
    };

    explicit FakeProcessTable(std::uint32_t own_pid, std::uint64_t own_started = 1000);

    void add(std::uint32_t pid, Process process);
    void remove(std::uint32_t pid);
    // state() of this id fails with an error text, as for an entry that exists but cannot be read.
    void make_unreadable(std::uint32_t pid);

    std::uint32_t own_pid() override;
    Result<audio::ProcessState> state(std::uint32_t pid) override;
    std::optional<std::uint32_t> parent_of(std::uint32_t pid) override;
    std::optional<std::string> executable_name(std::uint32_t pid) override;

private:
    mutable std::mutex m_mutex;
    std::uint32_t m_own_pid;
    std::map<std::uint32_t, Process> m_processes;
    std::set<std::uint32_t> m_unreadable;
};

} // namespace vrel::fake
