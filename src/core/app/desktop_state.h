#pragma once
// The application-wide state, first of the managed states. No lock: `diagnostic_dir` is set when
// the state is built, before any other code sees it, and the flags are single sequentially
// consistent atomics.

#include <atomic>
#include <filesystem>
#include <optional>

namespace vrel {

struct DesktopState {
    explicit DesktopState(std::optional<std::filesystem::path> diagnostic_dir_ = std::nullopt)
        : diagnostic_dir(std::move(diagnostic_dir_)) {}
    DesktopState(DesktopState const&) = delete;
    DesktopState& operator=(DesktopState const&) = delete;

    // Set only in diagnostic mode; never changed afterwards.
    std::optional<std::filesystem::path> const diagnostic_dir;
    // A tab page reported ready (desktop_ready); never cleared.
    std::atomic<bool> ready = false;
    // An update check or installation runs; claimed with a compare-and-set.
    std::atomic<bool> updating = false;
    // The delayed update check was started; only the exchange that found it false starts it.
    std::atomic<bool> update_check_scheduled = false;
};

} // namespace vrel
