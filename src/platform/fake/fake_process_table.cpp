/*
 * An in-memory process table keyed by pid, seeded at construction with the program's own entry,
 * parent 1. add replaces any entry, remove drops it, and make_unreadable marks a pid whose reads
 * fail, so state, parent_of and executable_name can each be driven to every outcome. All access
 * after construction is under one mutex.
 */
#include "platform/fake/fake_process_table.h"

namespace vrel::fake {

FakeProcessTable::FakeProcessTable(std::uint32_t own_pid, std::uint64_t own_started) : m_own_pid(own_pid) {
    m_processes[own_pid] = Process{own_started, audio::ProcessStatus::Running, 1, "vrel-quivra"};
}

void FakeProcessTable::add(std::uint32_t pid, Process process) {
    std::lock_guard lock(m_mutex);
    m_processes[pid] = std::move(process);
}

void FakeProcessTable::remove(std::uint32_t pid) {
    std::lock_guard lock(m_mutex);
    m_processes.erase(pid);
}

void FakeProcessTable::make_unreadable(std::uint32_t pid) {
    std::lock_guard lock(m_mutex);
    m_unreadable.insert(pid);
}

std::uint32_t FakeProcessTable::own_pid() {
    std::lock_guard lock(m_mutex);
    return m_own_pid;
}

Result<audio::ProcessState> FakeProcessTable::state(std::uint32_t pid) {
    std::lock_guard lock(m_mutex);
    // An unreadable pid fails even when it is not in the table.
    if (m_unreadable.contains(pid))
        return fail("Permission denied");
    auto process = m_processes.find(pid);
    if (process == m_processes.end())
        return audio::ProcessState{0, audio::ProcessStatus::Absent};
    return audio::ProcessState{process->second.started, process->second.status};
}

std::optional<std::uint32_t> FakeProcessTable::parent_of(std::uint32_t pid) {
    std::lock_guard lock(m_mutex);
    auto process = m_processes.find(pid);
    // Unlike state, a missing and an unreadable pid both give nullopt here, so callers cannot tell
    // them apart.
    if (process == m_processes.end() || m_unreadable.contains(pid))
        return std::nullopt;
    return process->second.parent;
}

std::optional<std::string> FakeProcessTable::executable_name(std::uint32_t pid) {
    std::lock_guard lock(m_mutex);
    auto process = m_processes.find(pid);
    if (process == m_processes.end() || m_unreadable.contains(pid))
        return std::nullopt;
    return process->second.name;
}

} // namespace vrel::fake
