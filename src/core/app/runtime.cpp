/*
 * Builds the Runtime's worker and blocking pools, and on destruction drains the workers before the
 * blocking pool.
 */
#include "core/app/runtime.h"

#include <algorithm>
#include <thread>

namespace vrel {

namespace {
// hardware_concurrency may report 0; the floor of 1 keeps at least one worker.
std::size_t logical_processors() { return std::max(1u, std::thread::hardware_concurrency()); }
} // namespace

Runtime::Runtime() : Runtime(logical_processors(), BLOCKING_THREADS) {}

Runtime::Runtime(std::size_t worker_threads, std::size_t blocking_threads)
    : m_worker_threads(worker_threads), m_workers(worker_threads), m_blocking(blocking_threads) {}

Runtime::~Runtime() {
    m_workers.wait();
    m_blocking.wait();
}

} // namespace vrel
