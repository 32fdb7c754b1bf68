#include "core/desktop_audio/audio_commands.h"

#include "core/desktop_audio/audio_control.h"
#include "core/desktop_audio/audio_document_check.h"
#include "core/ground/states.h"

#include <nlohmann/json.hpp>

namespace vrel {

namespace {

constexpr char NULL_ANSWER[] = "null";

// Whether the caller's monitor is ready.
Result<void> ensure_monitored(Audio& audio, ViewId view) {
    auto status = audio_monitor_status(audio, view);
    if (!status)
        return fail(AUDIO_MONITOR_NOT_REGISTERED);
    if (status->failure)
        return fail(std::move(*status->failure));
    return {};
}

} // namespace

Result<std::string> desktop_audio_capabilities(App& app, ViewId, NoArguments) {
    TRY(check_audio_recovery(audio_state(app)));
    return std::string(R"({"protocol":1})");
}

Result<std::string> desktop_audio_acquire(App& app, ViewId caller, AudioAcquireArguments arguments) {
    auto& audio = audio_state(app);
    auto const view = caller;
    TRY(ensure_monitored(audio, view));
    auto [sender, receiver] = document_check_channel();
    TRY(app.window().run_on_main(
        [&app, view, document_id = std::move(arguments.document_id), sender = std::move(sender)]() mutable {
            verify_audio_document(app, view, std::move(document_id), std::move(sender));
        }));
    // Nothing else runs on this thread while the main thread checks the document: work here then
    // competes for the processors with the main thread and the page's web process, which the
    // check waits for (a walk of the engine's processes here once made the check 2 ms slower).
    // The helper spares the processes the monitor read at its events; a WebKit process started
    // since descends from this program, and the helper spares those by itself.
    auto generation = TRY(receiver.wait(AUDIO_DOCUMENT_WAIT));
    auto token = TRY(acquire_audio_call(audio, view, generation));
    return nlohmann::json(token).dump();
}

Result<std::string> desktop_audio_release(App& app, ViewId caller, AudioReleaseArguments arguments) {
    TRY(release_audio_call(audio_state(app), caller, arguments.token));
    return std::string(NULL_ANSWER);
}

Result<std::string> desktop_audio_acknowledge_recovery(App& app, ViewId, NoArguments) {
    TRY(acknowledge_audio_recovery(audio_state(app)));
    return std::string(NULL_ANSWER);
}

} // namespace vrel
