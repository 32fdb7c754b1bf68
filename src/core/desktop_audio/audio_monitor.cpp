#include "core/desktop_audio/audio_monitor.h"

#include "core/desktop_audio/audio_control.h"
#include "core/ground/lock_order_check.h"
#include "core/ground/show_message.h"
#include "core/ground/states.h"

#include <optional>
#include <string>
#include <vector>

namespace vrel {

namespace {

void show_error(App& app, std::string text) { show_message(app, std::move(text), MessageKind::Error); }

// Main thread. Reads the engine's processes for `view`: on success sets them and makes the monitor
// ready; otherwise answers the failure's text and changes nothing.
std::optional<std::string> read_engine_processes(App& app, ViewId view) {
    auto ids = app.system().engine_process_ids();
    if (!ids)
        return std::move(ids.error().text);
    auto& audio = audio_state(app);
    set_audio_processes(audio, view, std::move(*ids));
    set_audio_monitor_status(audio, view, AudioMonitorStatus::ready());
    return std::nullopt;
}

bool has_monitor(App& app, ViewId view) { return audio_monitor_status(audio_state(app), view).has_value(); }

// Any thread. Has the calls `tokens` of `view` released on the blocking pool. Each view has one
// task there at most: while it runs or waits for the helper, later releases of the view join it,
// since they end the same calls; it takes what has joined until nothing is left. A failure is told
// as `report` says, once for everything the task took at one go.
void release_in_background(App& app, ViewId view, std::vector<std::string> const& tokens,
                           ReleaseReport report) {
    if (tokens.empty() || !queue_view_release(audio_state(app), view, tokens, report))
        return;
    app.runtime().spawn_blocking([&app, view] {
        auto& audio = audio_state(app);
        while (auto waiting = take_view_release(audio, view)) {
            auto released = release_audio_calls(audio, view, waiting->tokens);
            if (released)
                continue;
            if (waiting->report == ReleaseReport::RestoreFailedAndReset)
                if (auto reset = begin_audio_navigation(audio, view, std::nullopt); !reset)
                    show_error(app, reset.error().text);
            auto const prefix = waiting->report == ReleaseReport::Alone ? "" : AUDIO_RESTORE_FAILED_PREFIX;
            show_error(app, prefix + released.error().text);
        }
    });
}

// The page of `view` loses its navigation, so no completion can make it eligible again before
// the next navigation start; its calls are released. Its own failure is shown alone.
void reset_page(App& app, ViewId view) {
    auto tokens = raise_audio_generation(audio_state(app), view, std::nullopt);
    if (!tokens)
        return show_error(app, tokens.error().text);
    release_in_background(app, view, *tokens, ReleaseReport::Alone);
}

// Main thread. Reads the engine's processes again for `view`: success sets them and makes the
// monitor ready; a failure resets the page, releases the tab's calls, stores the failure as the
// monitor's status and shows "Não foi possível identificar o áudio da Quivra: {t}".
void refresh_audio_processes(App& app, ViewId view) {
    auto failure = read_engine_processes(app, view);
    if (!failure)
        return;
    reset_page(app, view);
    show_error(app, AUDIO_PROCESSES_UNKNOWN_PREFIX + *failure);
    set_audio_monitor_status(audio_state(app), view, AudioMonitorStatus{std::move(*failure)});
}

// Main thread, posted by start_audio_monitor.
void install_audio_monitor(App& app, ViewId view) {
    lock_order::assert_main_thread();
    auto failure = read_engine_processes(app, view);
    if (!failure)
        return;
    auto text = AUDIO_MONITOR_UNAVAILABLE_PREFIX + *failure;
    set_audio_monitor_status(audio_state(app), view, AudioMonitorStatus{text});
    show_error(app, std::move(text));
}

} // namespace

Result<void> start_audio_monitor(App& app, ViewId view) {
    lock_order::assert_main_thread();
    set_audio_monitor_status(audio_state(app), view, AudioMonitorStatus{AUDIO_MONITOR_NOT_STARTED});
    return app.window().run_on_main([&app, view] { install_audio_monitor(app, view); });
}

void audio_navigation_started(App& app, ViewId view, std::uint64_t navigation_id) {
    lock_order::assert_main_thread();
    if (!has_monitor(app, view))
        return;
    auto tokens = raise_audio_generation(audio_state(app), view, navigation_id);
    if (tokens)
        release_in_background(app, view, *tokens, ReleaseReport::RestoreFailedAndReset);
    else {
        reset_page(app, view);
        show_error(app, AUDIO_RESTORE_FAILED_PREFIX + tokens.error().text);
    }
    refresh_audio_processes(app, view);
}

void audio_navigation_completed(App& app, ViewId view, std::uint64_t navigation_id) {
    lock_order::assert_main_thread();
    if (!has_monitor(app, view))
        return;
    complete_audio_navigation(audio_state(app), view, navigation_id);
}

void audio_process_failed(App& app, ViewId view) {
    lock_order::assert_main_thread();
    if (!has_monitor(app, view))
        return;
    auto tokens = raise_audio_generation(audio_state(app), view, std::nullopt);
    if (tokens)
        release_in_background(app, view, *tokens, ReleaseReport::RestoreFailed);
    else
        show_error(app, AUDIO_RESTORE_FAILED_PREFIX + tokens.error().text);
    refresh_audio_processes(app, view);
}

void AudioMonitorObserver::load_changed(ViewId view, LoadEvent event, std::string_view, std::uint64_t navigation_id) {
    if (event == LoadEvent::Started)
        audio_navigation_started(m_app, view, navigation_id);
    else if (event == LoadEvent::Finished)
        audio_navigation_completed(m_app, view, navigation_id);
}

void AudioMonitorObserver::web_process_ended(ViewId view) { audio_process_failed(m_app, view); }

} // namespace vrel
