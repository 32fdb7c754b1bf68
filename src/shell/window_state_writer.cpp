/*
 * One background thread drains m_pending under m_mutex and merges it into the file. save fills the
 * map and wakes the thread, and flush waits on the counters. m_thread is declared last, so it
 * starts after the other members exist and is joined before they are destroyed.
 */
#include "shell/window_state_writer.h"

#include "core/ground/diagnostic_line.h"

namespace vrel::shell {

WindowStateWriter::WindowStateWriter(std::filesystem::path file)
    : m_file(std::move(file)), m_thread([this](std::stop_token stop) { run(stop); }) {}

WindowStateWriter::~WindowStateWriter() {
    flush();
    m_thread.request_stop();
    m_wake.notify_all();
}

void WindowStateWriter::save(std::string const& label, WindowState const& state) {
    {
        std::scoped_lock lock(m_mutex);
        m_pending[label] = state;
        ++m_handed_over;
    }
    m_wake.notify_all();
}

void WindowStateWriter::flush() {
    std::unique_lock lock(m_mutex);
    auto const target = m_handed_over;
    // The target is taken when flush is called, so states handed over later do not extend the
    // wait.
    m_written.wait(lock, [&] { return m_done >= target; });
}

void WindowStateWriter::run(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, stop, [&] { return !m_pending.empty(); });
        // A stop with states still pending writes them first, because the predicate still holds.
        if (m_pending.empty())
            return; // stop requested with nothing left to write
        auto batch = std::exchange(m_pending, {});
        // Taken with the batch under the same lock, so m_done never counts a state missing from a
        // written batch. The lock is then dropped, so save never waits for the disk.
        auto const covered = m_handed_over;
        lock.unlock();
        // Entries of other windows (or written by another instance) are kept.
        auto states = read_window_states(m_file);
        for (auto& [label, state] : batch)
            states[label] = state;
        if (auto written = write_window_states(m_file, states); !written)
            write_diagnostic_line(written.error().text);
        lock.lock();
        m_done = covered;
        m_written.notify_all();
    }
}

} // namespace vrel::shell
