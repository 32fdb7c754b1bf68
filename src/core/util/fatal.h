#pragma once
// The fatal-error path. Any thread may call it; it ends the process at once: no unwinding, no
// destructors, no dialog. The cause is never shown. The desktop mode installs its hook, which
// writes the one fixed line to standard error first; the audio helper installs none, and its
// fatal errors end it without that line.

namespace vrel {

inline constexpr char FATAL_LINE[] = "[Vrel Quivra] Falha fatal no aplicativo desktop\n";

// Exit code of a fatal end, as the fail-fast service of the original platform reports it.
inline constexpr int FATAL_EXIT_CODE = 7;

// The process-wide fatal-error hook of the desktop mode: writes the fixed line and ends the process.
[[noreturn]] void fatal_panic_hook() noexcept;

// A broken invariant: the desktop's hook when it is installed; otherwise the process ends at
// once with FATAL_EXIT_CODE and writes nothing.
[[noreturn]] void fatal() noexcept;

// Desktop mode only: makes fatal_panic_hook the hook of fatal() and the handler of uncaught
// exceptions (std::terminate) for the whole process.
void install_fatal_hook() noexcept;

// Fails fatally when `condition` is false: a broken invariant.
inline void check(bool condition) noexcept {
    if (!condition) [[unlikely]]
        fatal();
}

} // namespace vrel
