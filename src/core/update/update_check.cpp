#include "core/update/update_check.h"

#include "core/app/commands/command_arguments.h"
#include "core/app/show_message.h"
#include "core/app/states.h"
#include "core/update/update_texts.h"
#include "core/update/updater.h"

#include <chrono>
#include <cstdio>
#include <optional>

namespace vrel {

namespace {

// The way flows build their updater; installed once at start-up.
struct UpdateService {
    std::atomic<std::shared_ptr<UpdaterFactory const>> factory;
};

UpdateService& update_service(App& app) {
    // The first registration wins; later ones are dropped, so this only creates it once.
    app.manage(std::make_unique<UpdateService>());
    return app.state<UpdateService>();
}

void write_line(std::string const& line) {
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

Result<std::unique_ptr<Updater>> build_updater(App& app) {
    auto factory = update_service(app).factory.load();
    if (!factory || !*factory)
        return fail("no updater installed");
    auto updater = TRY((*factory)());
    if (!updater)
        return fail("no updater built");
    return updater;
}

// The main window's title; skipped when there is no main window.
void set_main_title(App& app, char const* title, char const* failure_line) {
    if (!app.host().has_view(MAIN_LABEL))
        return;
    if (!app.host().set_window_title(MAIN_LABEL, title))
        write_line(failure_line);
}

std::string question_text(std::string const& version) {
    return UPDATE_QUESTION_BEFORE_VERSION + version + UPDATE_QUESTION_AFTER_VERSION;
}

enum class FlowEnd { Ended, ProcessEnding };

// The flow up to its end: answers the pending message, if any, or that the process is ending.
struct FlowOutcome {
    FlowEnd end = FlowEnd::Ended;
    std::optional<std::string> pending;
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
    auto answer = app.host().ask_question(Question{UPDATE_QUESTION_TITLE, question_text(update.version_text),
                                                   UPDATE_ACCEPT, UPDATE_REFUSE, MessageKind::Information});
    // A question that could not be shown is a question not accepted.
    if (!answer || !*answer)
        return {};
    set_main_title(app, UPDATE_DOWNLOADING_TITLE, UPDATE_PROGRESS_TITLE_FAILED_LINE);
    auto program = (*updater)->download(update);
    if (!program)
        return pending(UPDATE_INSTALL_FAILED);
    if (!(*updater)->install(*program))
        return pending(UPDATE_INSTALL_FAILED);
    // The new program file is in place; a program that cannot be started again leaves this one
    // running, and the user is told the update did not take.
    if (!(*updater)->restart())
        return pending(UPDATE_INSTALL_FAILED);
    return {FlowEnd::ProcessEnding, std::nullopt};
}

void run_update_check(App& app, UpdateMode mode) {
    auto outcome = check_ask_and_install(app, mode);
    if (outcome.end == FlowEnd::ProcessEnding) {
        // `updating` stays set: no other flow may start while the process ends.
        app.host().request_exit(0);
        return;
    }
    desktop_state(app).updating.store(false);
    set_main_title(app, UPDATE_RESTORED_TITLE, UPDATE_TITLE_RESTORE_FAILED_LINE);
    if (!outcome.pending)
        return;
    if (mode == UpdateMode::Silent)
        write_line(DIAGNOSTIC_LINE_PREFIX + *outcome.pending + "\n");
    else
        show_message(app, std::move(*outcome.pending), MessageKind::Error);
}

} // namespace

void install_updater_factory(App& app, UpdaterFactory factory) {
    update_service(app).factory.store(std::make_shared<UpdaterFactory const>(std::move(factory)));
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

Result<std::string> check_desktop_update(App& app, std::string_view, NoArguments) {
    start_update_check(app, UpdateMode::Visible);
    return std::string("null");
}

} // namespace vrel
