#include "core/app/version_and_diagnostics.h"

#include "core/app/states.h"
#include "core/util/json_string.h"

#include <nlohmann/json.hpp>

namespace vrel {

namespace {

Result<void> ensure_diagnostic_mode(App& app) {
    if (!desktop_state(app).diagnostic_dir)
        return fail(DIAGNOSTIC_NOT_ACTIVE);
    return {};
}

} // namespace

Result<std::string> desktop_version(App&, std::string_view, NoArguments) {
    return compact_json(nlohmann::ordered_json(DESKTOP_VERSION));
}

Result<std::string> diagnostic_status(App& app, std::string_view label, NoArguments) {
    TRY(ensure_diagnostic_mode(app));
    auto decorated = app.host().window_decorated(label);
    if (!decorated)
        return fail(WINDOW_STATE_UNAVAILABLE);
    auto windows = app.host().count_web_view_windows();
    if (!windows)
        return fail(WINDOW_STATE_UNAVAILABLE);
    auto& desktop = desktop_state(app);
    nlohmann::ordered_json status = nlohmann::ordered_json::object();
    status["decorations"] = *decorated;
    status["version"] = DESKTOP_VERSION;
    status["windows"] = static_cast<std::uint64_t>(*windows);
    status["ready"] = desktop.ready.load();
    status["updating"] = desktop.updating.load();
    return compact_json(status);
}

Result<std::string> diagnostic_exit(App& app, std::string_view, NoArguments) {
    TRY(ensure_diagnostic_mode(app));
    app.host().request_exit(0);
    return std::string("null");
}

} // namespace vrel
