#pragma once
// Writes the window-state store off the main thread. The main thread hands over a window's state
// and goes on at once; a thread of the writer's own reads the store, merges the states handed over
// since the last write, and replaces the file (GLib writes a uniquely named temporary sibling,
// flushes it and renames it over the file, so neither a crash nor a second instance writing at the
// same time can leave a truncated store). States handed over while a write runs are merged into
// the next one: a burst of moves costs one write at most after the one in progress.
//
// Any thread may call save; flush waits, so only call it where waiting is harmless (after the
// event loop has ended). Failures are written to standard error: the store is a convenience, and
// the window works without it.

#include "shell/window_state.h"

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace vrel::shell {

class WindowStateWriter {
public:
    explicit WindowStateWriter(std::filesystem::path file);
    // Writes what is still pending, then ends the thread.
    ~WindowStateWriter();
    WindowStateWriter(WindowStateWriter const&) = delete;
    WindowStateWriter& operator=(WindowStateWriter const&) = delete;

    // Never waits for the disk: replaces any state of `label` not written yet and wakes the thread.
    void save(std::string const& label, WindowState const& state);

    // Waits until every state handed over before the call is on disk (or failed to get there).
    void flush();

private:
    void run(std::stop_token stop);

    std::filesystem::path m_file;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::condition_variable m_written;
    WindowStates m_pending;
    // Counts hand-overs and finished writes, so flush knows when its states are written.
    std::uint64_t m_handed_over = 0;
    std::uint64_t m_done = 0;
    std::jthread m_thread;
};

} // namespace vrel::shell
