/*
 * Answers the version command and the two diagnostic-mode commands. Both diagnostic commands first
 * check that a diagnostic folder is set. diagnostic_status reads the window on the main thread
 * through run_on_main_thread, then adds the ready and updating flags, which it loads from atomics.
 */
#include "core/app/version_and_diagnostics.h"

#include "core/ground/lock_order_check.h"
#include "core/ground/main_thread_step.h"
#include "core/ground/states.h"
#include "core/util/json_string.h"

#include <nlohmann/json.hpp>

namespace vrel {

namespace {

Result<void> ensure_diagnostic_mode(App& app) {
    // Diagnostic mode counts as active exactly when desktop_state holds a diagnostic folder.
    if (!desktop_state(app).diagnostic_dir)
        return fail(DIAGNOSTIC_NOT_ACTIVE);
    return {};
}

// What diagnostic_status tells of the main window.
struct WindowReport {
    bool decorated = false;
    std::size_t web_view_windows = 0;
};

// Main thread.
Result<WindowReport> report_window(App& app) {
    lock_order::assert_main_thread();
    auto decorated = app.window().decorated();
    // Either window query may come back empty, and each empty answer fails the whole report with
    // the same text.
    if (!decorated)
        return fail(WINDOW_STATE_UNAVAILABLE);
    auto windows = app.window().web_view_window_count();
    if (!windows)
        return fail(WINDOW_STATE_UNAVAILABLE);
    return WindowReport{*decorated, *windows};
}

} // namespace

Result<std::string> desktop_version(App&, ViewId, NoArguments) {
    // The version is wrapped as a JSON value, so the answer is a quoted string rather than bare
    // text.
    return compact_json(nlohmann::ordered_json(DESKTOP_VERSION));
}

Result<std::string> diagnostic_status(App& app, ViewId, NoArguments) {
    TRY(ensure_diagnostic_mode(app));
    auto const window = TRY(run_on_main_thread(app, [&app] { return report_window(app); }));
    auto& desktop = desktop_state(app);
    nlohmann::ordered_json status = nlohmann::ordered_json::object();
    status["decorations"] = window.decorated;
    status["version"] = DESKTOP_VERSION;
    status["windows"] = static_cast<std::uint64_t>(window.web_view_windows);
    status["ready"] = desktop.ready.load();
    status["updating"] = desktop.updating.load();
    return compact_json(status);
}

Result<std::string> diagnostic_exit(App& app, ViewId, NoArguments) {
    TRY(ensure_diagnostic_mode(app));
    app.window().request_exit(0);
    return std::string("null");
}

} // namespace vrel
