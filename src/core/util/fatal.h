#pragma once
// The fatal-error path of the desktop mode. Any thread may call it; it writes the one fixed
// line to standard error, unbuffered, and ends the process at once: no unwinding, no
// destructors, no dialog. The cause is never shown.

namespace vrel {

inline constexpr char FATAL_LINE[] = "[Vrel Quivra] Falha fatal no aplicativo desktop\n";

// Exit code of a fatal end, as the fail-fast service of the original platform reports it.
inline constexpr int FATAL_EXIT_CODE = 7;

// The process-wide fatal-error hook of the desktop mode: writes the fixed line and ends the process.
[[noreturn]] void fatal_panic_hook() noexcept;

// A broken invariant: goes straight to the fatal-error hook.
[[noreturn]] inline void fatal() noexcept { fatal_panic_hook(); }

// Makes fatal_panic_hook the handler of uncaught exceptions (std::terminate) for the whole process.
void install_fatal_hook() noexcept;

// Fails fatally when `condition` is false: a broken invariant.
inline void check(bool condition) noexcept {
    if (!condition) [[unlikely]]
        fatal();
}

} // namespace vrel
