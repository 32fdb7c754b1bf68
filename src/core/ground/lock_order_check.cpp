/*
 * Keeps, per thread, the ranks of the ranked locks it holds. It ends the process with one line on
 * standard error when a lock is taken against the rank table, taken twice, taken on the main
 * thread where the table forbids it, or released without being held. before_lock and locked
 * bracket each blocking acquisition, and unlocked removes the entry.
 */
#include "core/ground/lock_order_check.h"

#ifdef VREL_LOCK_CHECKS

#include "core/util/fatal.h"

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <unistd.h>

namespace vrel::lock_order {

namespace {

// Deeper nesting than this is impossible under the table (at most three ranks nest).
constexpr std::size_t MAX_HELD = 16;

// Ranks in the order they were taken; only the first `count` entries are meaningful.
struct HeldLocks {
    std::array<LockRank, MAX_HELD> ranks{};
    std::size_t count = 0;
};

// Trivially destructible, so a thread's list needs no teardown at thread exit.
thread_local HeldLocks t_held;

// Holds the default id until mark_main_thread runs, so before then on_main_thread is false and
// assert_main_thread passes on every thread.
std::atomic<std::thread::id> g_main_thread{};

[[noreturn]] void violation(std::string const& what) noexcept {
    std::string line = "lock order: " + what + "\n";
    // The result of write is ignored: the process ends at once either way.
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
    fatal();
}

bool on_main_thread() { return g_main_thread.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

bool main_thread_marked() { return g_main_thread.load(std::memory_order_relaxed) != std::thread::id(); }

void check_main_thread(LockRank rank) noexcept {
    auto const& rule = lock_rule(rank);
    if (rule.main_thread == OnMainThread::Forbidden && on_main_thread())
        violation("taking " + std::string(rule.name) + " on the main thread");
}

} // namespace

void mark_main_thread() noexcept { g_main_thread.store(std::this_thread::get_id(), std::memory_order_relaxed); }

void before_lock(LockRank rank) noexcept {
    check_main_thread(rank);
    auto const& rule = lock_rule(rank);
    for (std::size_t i = 0; i < t_held.count; ++i) {
        LockRank held = t_held.ranks[i];
        if (held == rank)
            violation("taking " + std::string(rule.name) + " again while holding it");
        // Every held rank must be in the new lock's outer bit set. For example, taking
        // Audio::record while holding Tabs::action_lock passes, but taking it while holding
        // Tabs::tab_state fails because that bit is absent.
        if ((rule.outer & rank_bit(held)) == 0)
            violation("taking " + std::string(rule.name) + " while holding " + std::string(lock_rule(held).name));
    }
}

void before_try_lock(LockRank rank) noexcept { check_main_thread(rank); }

void locked(LockRank rank) noexcept {
    // The check comes before the store, so the index never reaches MAX_HELD.
    if (t_held.count == MAX_HELD)
        violation("too many locks held at once");
    t_held.ranks[t_held.count++] = rank;
}

void assert_main_thread(std::source_location where) noexcept {
    if (main_thread_marked() && !on_main_thread())
        violation(std::string("main-thread code on another thread: ") + where.function_name());
}

void unlocked(LockRank rank) noexcept {
    // Locks may be released in any order: drop the latest acquisition of this rank.
    for (std::size_t i = t_held.count; i-- > 0;) {
        if (t_held.ranks[i] == rank) {
            // Shifts the later entries down one, keeping acquisition order. For example, held
            // [TabsAction, AudioExchange, AudioRecord] with AudioExchange released leaves
            // [TabsAction, AudioRecord].
            for (std::size_t j = i + 1; j < t_held.count; ++j)
                t_held.ranks[j - 1] = t_held.ranks[j];
            --t_held.count;
            return;
        }
    }
    violation("releasing " + std::string(lock_rule(rank).name) + ", which this thread does not hold");
}

} // namespace vrel::lock_order

#endif
