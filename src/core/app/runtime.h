#pragma once
// The async runtime: a worker pool with one thread per logical processor, where every command runs
// as a detached task, and a separate blocking pool for work that may wait long (the audio helper
// exchanges, the update download, questions to the user).

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include <cstddef>
#include <utility>

namespace vrel {

class Runtime {
public:
    // Threads are started at once; a thread that cannot be started is fatal.
    Runtime();
    Runtime(std::size_t worker_threads, std::size_t blocking_threads);
    Runtime(Runtime const&) = delete;
    Runtime& operator=(Runtime const&) = delete;
    // Waits for the tasks that are running and queued on the workers, then on the blocking pool.
    // The desktop process never gets here (it ends with its loop's exit code while tasks may still
    // wait for the user); tests do, after every answer they wait for has arrived.
    ~Runtime();

    // Starts `task` on a worker; never waits. `task` may be move-only.
    template <typename Task> void spawn(Task&& task) { asio::post(m_workers, std::forward<Task>(task)); }
    // Starts `task` on the blocking pool; never waits.
    template <typename Task> void spawn_blocking(Task&& task) { asio::post(m_blocking, std::forward<Task>(task)); }

    std::size_t worker_threads() const { return m_worker_threads; }

    static constexpr std::size_t BLOCKING_THREADS = 32;

private:
    std::size_t m_worker_threads;
    asio::thread_pool m_workers;
    asio::thread_pool m_blocking;
};

} // namespace vrel
