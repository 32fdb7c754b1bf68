#pragma once
// The async runtime: a worker pool with one thread per logical processor, where every command runs
// as a detached task, a separate blocking pool for work that waits for a person or another process
// (the audio helper exchanges, the update download, questions to the user), and timers for delayed
// work (the load watchdog, the delayed update check). Nothing of the program runs on a thread of
// its own that outlives the runtime: `shutdown` cancels the timers and joins both pools.
//
// Asio is configured once for every file by the build (see src/core/CMakeLists.txt).

#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace vrel {

class Runtime {
public:
    // Threads are started at once; a thread that cannot be started is fatal.
    Runtime();
    Runtime(std::size_t worker_threads, std::size_t blocking_threads);
    Runtime(Runtime const&) = delete;
    Runtime& operator=(Runtime const&) = delete;
    // Shuts down, if that has not happened yet.
    ~Runtime();

    // Starts `task` on a worker; never waits. `task` may be move-only.
    template <typename Task> void spawn(Task&& task) { asio::post(m_workers, std::forward<Task>(task)); }
    // Starts `task` on the blocking pool; never waits.
    template <typename Task> void spawn_blocking(Task&& task) { asio::post(m_blocking, std::forward<Task>(task)); }

    // Runs `task` on a worker once `delay` has passed, unless the runtime shuts down first (then
    // it never runs). Never waits.
    void spawn_after(std::chrono::milliseconds delay, std::move_only_function<void()> task);

    // Cancels every timer that has not fired, then waits for the tasks that are running and
    // queued on the workers and on the blocking pool. Whoever calls it must first make sure that
    // nothing those tasks wait for (the main loop, a person) is gone for good. Idempotent.
    void shutdown();

    std::size_t worker_threads() const { return m_worker_threads; }

    static constexpr std::size_t BLOCKING_THREADS = 32;

private:
    void forget(asio::steady_timer* timer);

    std::size_t m_worker_threads;
    asio::thread_pool m_workers;
    asio::thread_pool m_blocking;
    std::mutex m_timers_mutex;
    std::set<std::shared_ptr<asio::steady_timer>> m_timers;
    bool m_shut_down = false;
};

} // namespace vrel
