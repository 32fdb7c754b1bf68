#pragma once
// The lock-order check: each thread's held ranked locks, checked against the table of
// core/ground/lock_rank.h whenever a ranked lock is taken. A lock taken out of the stated order, taken
// again by the thread that holds it, or taken on the main thread where the table forbids it ends
// the process at once, after one line on standard error that names the locks. With it, the thread
// rule of the code that says "main thread only": assert_main_thread ends the process the same way
// when such code runs on another thread, once a main thread was marked (core's own tests mark
// none, and pass everywhere).
//
// Compiled in where VREL_LOCK_CHECKS is defined (the sanitizer build and Debug); elsewhere every
// call below is an empty inline function. The definition is set for the whole build, never per file.

#include "core/ground/lock_rank.h"

#include <source_location>

namespace vrel::lock_order {

inline constexpr bool CHECKS_ENABLED =
#ifdef VREL_LOCK_CHECKS
    true;
#else
    false;
#endif

#ifdef VREL_LOCK_CHECKS
// Makes the calling thread the main thread for the check. Called once by the shell, first thing on
// the thread that runs the GTK loop (core cannot ask GLib which thread that is).
void mark_main_thread() noexcept;
// Before a blocking acquisition: checks the main-thread rule and the order.
void before_lock(LockRank rank) noexcept;
// Before a try-lock: checks the main-thread rule only (a try never waits, so it cannot close a cycle).
void before_try_lock(LockRank rank) noexcept;
// After the lock was taken / before it is released: keeps the thread's list of held locks.
void locked(LockRank rank) noexcept;
void unlocked(LockRank rank) noexcept;
// At the entry of main-thread-only code: the calling thread must be the marked main thread.
void assert_main_thread(std::source_location where = std::source_location::current()) noexcept;
#else
inline void mark_main_thread() noexcept {}
inline void before_lock(LockRank) noexcept {}
inline void before_try_lock(LockRank) noexcept {}
inline void locked(LockRank) noexcept {}
inline void unlocked(LockRank) noexcept {}
inline void assert_main_thread(std::source_location = std::source_location::current()) noexcept {}
#endif

} // namespace vrel::lock_order
