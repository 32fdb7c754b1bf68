#pragma once
// The application-wide state, first of the managed states. No lock: `diagnostic_dir` is set when
// the state is built, before any other code sees it, and the flags are single sequentially
// consistent atomics.

#include <atomic>
#include <filesystem>
#include <optional>

namespace vrel {

// The web views' data folder of a diagnostic run, inside its diagnostic folder.
inline constexpr char WEB_VIEW_DATA_FOLDER[] = "webview";

struct DesktopState {
    explicit DesktopState(std::optional<std::filesystem::path> diagnostic_dir_ = std::nullopt)
        : diagnostic_dir(std::move(diagnostic_dir_)) {}
    DesktopState(DesktopState const&) = delete;
    DesktopState& operator=(DesktopState const&) = delete;

    // Set only in diagnostic mode; never changed afterwards.
    std::optional<std::filesystem::path> const diagnostic_dir;
    // Where the web views keep their data: `diagnostic_dir`/"webview" in diagnostic mode; absent
    // otherwise (the web engine's default). The one rule, read by the shell's web context and by
    // the tab's creation alike.
    std::optional<std::filesystem::path> web_view_data_directory() const {
        if (!diagnostic_dir)
            return std::nullopt;
        return *diagnostic_dir / WEB_VIEW_DATA_FOLDER;
    }
    // A tab page reported ready (desktop_ready); never cleared.
    std::atomic<bool> ready = false;
    // An update check or installation runs; claimed with a compare-and-set.
    std::atomic<bool> updating = false;
    // The delayed update check was started; only the exchange that found it false starts it.
    std::atomic<bool> update_check_scheduled = false;
};

} // namespace vrel
