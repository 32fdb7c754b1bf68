#pragma once
// The application-wide state, first of the managed states. No lock: `diagnostic_dir` is written
// once before any other code sees the state, and the flags are single sequentially consistent
// atomics.

#include <atomic>
#include <filesystem>
#include <optional>

namespace vrel {

struct DesktopState {
    // Set only in diagnostic mode; never changed afterwards.
    std::optional<std::filesystem::path> diagnostic_dir;
    // A tab page reported ready (desktop_ready); never cleared.
    std::atomic<bool> ready = false;
    // An update check or installation runs; claimed with a compare-and-set.
    std::atomic<bool> updating = false;
    // The delayed update check was started; only the exchange that found it false starts it.
    std::atomic<bool> update_check_scheduled = false;
};

} // namespace vrel
