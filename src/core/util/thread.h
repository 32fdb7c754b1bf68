#pragma once
// Threads with a stack size of our choosing (std::thread cannot set one). A thread that
// cannot be started is a broken invariant: fatal in the desktop process.

#include <cstddef>
#include <functional>

namespace vrel {

inline constexpr std::size_t SHORT_THREAD_STACK = 2 * 1024 * 1024;
inline constexpr std::size_t CONFIGURATION_THREAD_STACK = 8 * 1024 * 1024;

// Runs `body` on a new detached thread.
void spawn_detached(std::size_t stack_bytes, std::function<void()> body);

// Runs `body` on a new thread and waits for it to end.
void run_and_join(std::size_t stack_bytes, std::function<void()> body);

} // namespace vrel
