#include "core/update/update_check.h"

#include "core/channel/command_arguments.h"
#include "core/config/identity.h"
#include "core/ground/diagnostic_line.h"
#include "core/ground/main_thread_step.h"
#include "core/ground/show_message.h"
#include "core/ground/states.h"
#include "core/update/update_texts.h"
#include "core/update/updater.h"

#include <chrono>
#include <optional>

namespace vrel {

namespace {

Result<std::unique_ptr<Updater>> build_updater(App& app) {
    auto factory = app.updates().factory.load();
    if (!factory || !*factory)
        return fail("no updater installed");
    auto updater = TRY((*factory)());
    if (!updater)
        return fail("no updater built");
    return updater;
}

// The blocking pool: the main window's title, one step on the main thread. Skipped when there is
// no main window (any more), or no main loop to carry the step out.
void set_main_title(App& app, std::string title, char const* failure) {
    (void)run_on_main_thread(app, [&app, &title, failure]() -> Result<void> {
        if (app.window().is_open() && !app.window().set_title(std::move(title)))
            write_diagnostic_line(failure);
        return {};
    });
}

// The main window's own title with the download's progress after it.
std::string downloading_title() { return std::string(PRODUCT_NAME) + UPDATE_DOWNLOADING_TITLE_SUFFIX; }

// The main window's own title again.
std::string restored_title() { return std::string(PRODUCT_NAME); }

std::string question_text(std::string const& version) {
    return UPDATE_QUESTION_BEFORE_VERSION + version + UPDATE_QUESTION_AFTER_VERSION;
}

enum class FlowEnd { Ended, ProcessEnding, RelaunchFailed };

// The flow up to its end. Ended: the pending message, if any. RelaunchFailed: the new program file
// is in place but could not be started; the text is the cause.
struct FlowOutcome {
    FlowEnd end = FlowEnd::Ended;
    std::optional<std::string> text;
};

FlowOutcome pending(char const* text) { return {FlowEnd::Ended, std::string(text)}; }

FlowOutcome check_ask_and_install(App& app, UpdateMode mode) {
    auto updater = build_updater(app);
    if (!updater)
        return pending(UPDATER_UNAVAILABLE);
    auto manifest = (*updater)->check();
    if (!manifest)
        return pending(UPDATE_CHECK_FAILED);
    if (!manifest->has_value()) {
        if (mode == UpdateMode::Visible)
            show_message(app, UPDATE_NONE, MessageKind::Information);
        return {};
    }
    auto const& update = **manifest;
    auto answer = app.dialogs().ask_question(Question{UPDATE_QUESTION_TITLE, question_text(update.version_text),
                                                   UPDATE_ACCEPT, UPDATE_REFUSE, MessageKind::Information});
    // A question that could not be shown is a question not accepted.
    if (!answer || !*answer)
        return {};
    set_main_title(app, downloading_title(), UPDATE_PROGRESS_TITLE_UNAVAILABLE);
    auto program = (*updater)->download(update);
    if (!program)
        return pending(UPDATE_INSTALL_FAILED);
    // A failed install leaves the old program file in place: only then is "not installed" true.
    if (!(*updater)->install(*program))
        return pending(UPDATE_INSTALL_FAILED);
    if (auto started = (*updater)->restart(); !started)
        return {FlowEnd::RelaunchFailed, std::move(started.error().text)};
    return {FlowEnd::ProcessEnding, std::nullopt};
}

// The new version is installed but did not start. This process runs on, with its window and the
// person's work; `updating` stays set, so it never installs the same package a second time.
void report_relaunch_failure(App& app, std::string const& cause) {
    set_main_title(app, restored_title(), UPDATE_TITLE_RESTORE_UNAVAILABLE);
    write_diagnostic_line(UPDATE_RELAUNCH_FAILED + cause);
}

void run_update_check(App& app, UpdateMode mode) {
    auto outcome = check_ask_and_install(app, mode);
    if (outcome.end == FlowEnd::ProcessEnding) {
        // `updating` stays set: no other flow may start while the process ends.
        app.window().request_exit(0);
        return;
    }
    if (outcome.end == FlowEnd::RelaunchFailed)
        return report_relaunch_failure(app, *outcome.text);
    desktop_state(app).updating.store(false);
    set_main_title(app, restored_title(), UPDATE_TITLE_RESTORE_UNAVAILABLE);
    if (!outcome.text)
        return;
    if (mode == UpdateMode::Silent)
        write_diagnostic_line(*outcome.text);
    else
        show_message(app, std::move(*outcome.text), MessageKind::Error);
}

} // namespace

void install_updater_factory(App& app, UpdaterFactory factory) {
    app.updates().factory.store(std::make_shared<UpdaterFactory const>(std::move(factory)));
}

void start_update_check(App& app, UpdateMode mode) {
    bool expected = false;
    if (!desktop_state(app).updating.compare_exchange_strong(expected, true)) {
        if (mode == UpdateMode::Visible)
            show_message(app, UPDATE_ALREADY_RUNNING, MessageKind::Information);
        return;
    }
    app.runtime().spawn_blocking([&app, mode] { run_update_check(app, mode); });
}

void schedule_delayed_update_check(App& app) {
    app.runtime().spawn_after(std::chrono::seconds(DELAYED_UPDATE_CHECK_SECONDS),
                              [&app] { start_update_check(app, UpdateMode::Silent); });
}

Result<std::string> check_desktop_update(App& app, ViewId, NoArguments) {
    start_update_check(app, UpdateMode::Visible);
    return std::string("null");
}

} // namespace vrel
