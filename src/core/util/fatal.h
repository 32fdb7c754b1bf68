#pragma once
// The fatal-error path of the desktop mode. Any thread may call it; it writes the one fixed
// line to standard error, unbuffered, and ends the process at once: no unwinding, no
// destructors, no dialog. The cause is never shown.

namespace vrel {

inline constexpr char FATAL_LINE[] = "[Vrel Quivra] Falha fatal no aplicativo desktop\n";

// Exit code of a fatal end, as the fail-fast service of the original platform reports it.
inline constexpr int FATAL_EXIT_CODE = 7;

[[noreturn]] void fatal() noexcept;

// Makes fatal() the handler of uncaught exceptions (std::terminate) for the whole process.
void install_fatal_hook() noexcept;

// Fails fatally when `condition` is false: a broken invariant.
inline void check(bool condition) noexcept {
    if (!condition) [[unlikely]]
        fatal();
}

} // namespace vrel
