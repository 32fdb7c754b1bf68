/*
 * Builds the worker and blocking thread pools and keeps every pending timer in a set so that
 * shutdown can cancel it. A timer's handler erases its own entry, and shutdown joins both pools
 * after cancelling.
 */
#include "core/ground/runtime.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace vrel {

namespace {
// hardware_concurrency returns 0 when unknown; the max keeps at least one worker.
std::size_t logical_processors() { return std::max(1u, std::thread::hardware_concurrency()); }
} // namespace

Runtime::Runtime() : Runtime(logical_processors(), BLOCKING_THREADS) {}

Runtime::Runtime(std::size_t worker_threads, std::size_t blocking_threads)
    : m_worker_threads(worker_threads), m_workers(worker_threads), m_blocking(blocking_threads) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::spawn_after(std::chrono::milliseconds delay, std::move_only_function<void()> task) {
    std::scoped_lock lock(m_timers_mutex);
    // After shutdown no timer is armed, so the task is dropped without running.
    if (m_shut_down)
        return;
    auto timer = std::make_shared<asio::steady_timer>(m_workers, delay);
    m_timers.insert(timer);
    // The handler owns the task and the timer; the set only lets shutdown cancel it.
    timer->async_wait([this, timer, task = std::make_shared<std::move_only_function<void()>>(std::move(task))](
                          asio::error_code error) {
        // Runs for both a fired and a cancelled timer, so the set never keeps a finished one; a
        // cancelled timer skips the task.
        forget(timer.get());
        if (!error)
            (*task)();
    });
}

void Runtime::forget(asio::steady_timer* timer) {
    std::scoped_lock lock(m_timers_mutex);
    std::erase_if(m_timers, [timer](auto const& held) { return held.get() == timer; });
}

void Runtime::shutdown() {
    std::vector<std::shared_ptr<asio::steady_timer>> pending;
    {
        std::scoped_lock lock(m_timers_mutex);
        m_shut_down = true;
        // Copied out so cancel runs outside the mutex, which the handlers' forget takes.
        pending.assign(m_timers.begin(), m_timers.end());
    }
    for (auto& timer : pending)
        timer->cancel();
    m_workers.join();
    m_blocking.join();
}

} // namespace vrel
