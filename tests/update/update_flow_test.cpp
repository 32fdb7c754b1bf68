/*
 * Drives the app's update flow through start_update_check, schedule_delayed_update_check and the
 * check_desktop_update command. The updater is a FakeUpdater that follows a shared Script and
 * records every call in order. The fixture installs a factory that builds the fake. run_flow
 * starts one check and then shuts the runtime down, so the flow has ended before anything is
 * asserted. Tests compare the recorded calls, questions, messages, window titles, standard error,
 * exit requests and the updating flag. hold_check and check_started let a test keep a flow inside
 * check while it fires more triggers.
 */
#include "../app/app_fixture.h"

#include "core/update/update_check.h"
#include "core/update/update_texts.h"
#include "core/update/updater.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace vrel::test {
namespace {

// What the fake updater answers, and what it was asked.
struct Script {
    // Each flag makes one step fail; the steps run in the order build, check, download, install,
    // restart.
    bool build_fails = false;
    bool check_fails = false;
    // Resetting this to nullopt means the check finds no update; "1.0.4" is the version that
    // QUESTION_TEXT names.
    std::optional<std::string> offered_version = "1.0.4";
    bool download_fails = false;
    bool install_fails = false;
    bool restart_fails = false;
    // When set, check() waits until it is fulfilled: the flow is then running for certain.
    std::shared_future<void> hold_check;
    std::promise<void> check_started;
    // A promise can be set only once, so this flag, read and set under the mutex, makes sure only
    // the first check ever fulfils check_started.
    bool check_started_set = false;

    // Guards calls and check_started_set, because check runs on a runtime thread while the test
    // thread reads.
    std::mutex mutex;
    std::vector<std::string> calls;
    void record(std::string call) {
        std::scoped_lock lock(mutex);
        calls.push_back(std::move(call));
    }
    // Returns a copy, so the caller reads the list outside the lock.
    std::vector<std::string> recorded() {
        std::scoped_lock lock(mutex);
        return calls;
    }
};

class FakeUpdater final : public Updater {
public:
    explicit FakeUpdater(std::shared_ptr<Script> script) : m_script(std::move(script)) {}

    // Records the call, then signals, then waits. A test that waited on check_started therefore
    // knows the flow is inside check with updating set.
    Result<std::optional<UpdateManifest>> check() override {
        m_script->record("check");
        {
            std::scoped_lock lock(m_script->mutex);
            if (!m_script->check_started_set) {
                m_script->check_started_set = true;
                m_script->check_started.set_value();
            }
        }
        // A default shared_future is not valid, so the wait only happens when a test set
        // hold_check.
        if (m_script->hold_check.valid())
            m_script->hold_check.wait();
        if (m_script->check_fails)
            return fail("unreachable");
        // An empty optional means no update, which the flow treats differently from a failed
        // check.
        if (!m_script->offered_version)
            return std::optional<UpdateManifest>();
        UpdateManifest manifest;
        manifest.version_text = *m_script->offered_version;
        return std::optional<UpdateManifest>(std::move(manifest));
    }
    Result<std::vector<unsigned char>> download(UpdateManifest const& manifest) override {
        m_script->record("download " + manifest.version_text);
        if (m_script->download_fails)
            return fail("bad signature");
        // Fixed bytes "new", which install records as "install new".
        return std::vector<unsigned char>{'n', 'e', 'w'};
    }
    Result<void> install(std::vector<unsigned char> const& program) override {
        m_script->record("install " + std::string(program.begin(), program.end()));
        if (m_script->install_fails)
            return fail("read-only folder");
        return {};
    }
    Result<void> restart() override {
        m_script->record("restart");
        if (m_script->restart_fails)
            return fail("cannot start");
        return {};
    }

private:
    std::shared_ptr<Script> m_script;
};

class UpdateFlowTest : public AppTest {
protected:
    UpdateFlowTest() {
        // The lambda holds its own shared_ptr copy of script, so every updater it builds, in any
        // flow, records into the same Script.
        install_updater_factory(*app, [script = script]() -> Result<std::unique_ptr<Updater>> {
            script->record("build");
            if (script->build_fails)
                return fail("no updater");
            return std::make_unique<FakeUpdater>(script);
        });
    }

    // Runs one flow to its end (the runtime's pools are drained).
    void run_flow(UpdateMode mode) {
        // After run_flow ends, a further trigger in the same test runs against a drained runtime,
        // as UpdateFlowRelaunchFailure uses.
        start_update_check(*app, mode);
        app->runtime().shutdown();
    }

    bool updating() { return desktop_state(*app).updating.load(); }

    // Host operations are lines; title changes read "title <view> <text>", and only those are
    // kept.
    std::vector<std::string> titles() {
        std::vector<std::string> lines;
        for (auto const& line : host.operations())
            if (line.starts_with("title "))
                lines.push_back(line);
        return lines;
    }

    std::shared_ptr<Script> script = std::make_shared<Script>();
};

std::string const QUESTION_TEXT =
    "Versão 1.0.4 disponível. Salve seu trabalho antes de instalar. Instalar e reiniciar agora?";

TEST_F(UpdateFlowTest, AnAcceptedUpdateIsDownloadedInstalledAndTheProcessEndsWithCodeZero) {
    host.set_question_answer(true);
    run_flow(UpdateMode::Visible);

    // Each step receives the previous one's result: the download asks for the offered 1.0.4, and
    // the install gets the downloaded bytes "new".
    EXPECT_EQ(script->recorded(),
              (std::vector<std::string>{"build", "check", "download 1.0.4", "install new", "restart"}));
    auto questions = host.questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, "Atualização Vrel Quivra");
    EXPECT_EQ(questions[0].text, QUESTION_TEXT);
    EXPECT_EQ(questions[0].accept_label, "Instalar");
    EXPECT_EQ(questions[0].cancel_label, "Agora não");
    EXPECT_EQ(questions[0].kind, MessageKind::Information);
    EXPECT_EQ(titles(), (std::vector<std::string>{"title quivra Vrel Quivra — Baixando atualização…"}));
    // A successful restart asks the host to end this process with code 0.
    EXPECT_EQ(host.exit_requests(), (std::vector<int>{0}));
    EXPECT_TRUE(host.messages().empty());
    EXPECT_TRUE(updating()) << "a flow that ends the process keeps the flag";
}

TEST_F(UpdateFlowTest, ASilentCheckThatFindsAnUpdateStillAsks) {
    host.set_question_answer(false);
    run_flow(UpdateMode::Silent);
    EXPECT_EQ(host.questions().size(), 1u);
}

TEST_F(UpdateFlowTest, RefusingEndsTheFlowWithoutAnyMessageAndANewCheckMayStartAtOnce) {
    host.set_question_answer(false);
    testing::internal::CaptureStderr();
    run_flow(UpdateMode::Visible);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    EXPECT_EQ(script->recorded(), (std::vector<std::string>{"build", "check"}));
    EXPECT_TRUE(host.messages().empty());
    EXPECT_TRUE(host.exit_requests().empty());
    // Only the restored title appears, because a refusal comes before any download and its
    // progress title.
    EXPECT_EQ(titles(), (std::vector<std::string>{"title quivra Vrel Quivra"}));
    EXPECT_FALSE(updating());

    bool expected = false;
    // This succeeds only if the flag is false, which shows that the refused flow cleared it.
    EXPECT_TRUE(desktop_state(*app).updating.compare_exchange_strong(expected, true));
}

// arrange changes the Script before the run. message is the one dialog expected, or none.
// standard_error is the exact captured text. progress_title says whether the downloading title
// appears before the restored one.
struct OutcomeCase {
    char const* name;
    void (*arrange)(Script&);
    UpdateMode mode;
    std::optional<ShownMessage> message;
    char const* standard_error;
    bool progress_title;
};

// For example, line_of("x") gives "[Vrel Quivra] x\n", the prefix every standard error line of the
// flow carries.
std::string line_of(char const* text) { return std::string("[Vrel Quivra] ") + text + "\n"; }

class UpdateFlowOutcome : public UpdateFlowTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(UpdateFlowOutcome, IsReportedOnceAndTheTitleIsRestored) {
    auto const& c = GetParam();
    c.arrange(*script);
    host.set_question_answer(true);
    testing::internal::CaptureStderr();
    run_flow(c.mode);
    auto standard_error = testing::internal::GetCapturedStderr();

    if (c.message)
        EXPECT_EQ(host.messages(), (std::vector<ShownMessage>{*c.message}));
    else
        EXPECT_TRUE(host.messages().empty());
    EXPECT_EQ(standard_error, c.standard_error);
    std::vector<std::string> expected_titles;
    if (c.progress_title)
        expected_titles.push_back("title quivra Vrel Quivra — Baixando atualização…");
    expected_titles.push_back("title quivra Vrel Quivra");
    EXPECT_EQ(titles(), expected_titles);
    EXPECT_FALSE(updating());
    EXPECT_TRUE(host.exit_requests().empty());
}

// These live at namespace scope, so the c_str pointers stored in the case table stay valid while
// the cases run.
std::string const CHECK_FAILED_LINE = line_of(UPDATE_CHECK_FAILED);
std::string const INSTALL_FAILED_LINE = line_of(UPDATE_INSTALL_FAILED);
std::string const UNAVAILABLE_LINE = line_of(UPDATER_UNAVAILABLE);

// Visible failures show one error dialog and leave standard error empty; silent failures only
// write a line. A silent check that finds no update shows and writes nothing. The progress title
// appears only for cases that reach the download.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateFlowOutcome,
    ::testing::Values(
        OutcomeCase{"no_update_visible", [](Script& s) { s.offered_version.reset(); }, UpdateMode::Visible,
                    ShownMessage{UPDATE_NONE, MessageKind::Information}, "", false},
        OutcomeCase{"no_update_silent", [](Script& s) { s.offered_version.reset(); }, UpdateMode::Silent,
                    std::nullopt, "", false},
        OutcomeCase{"unbuildable_visible", [](Script& s) { s.build_fails = true; }, UpdateMode::Visible,
                    ShownMessage{UPDATER_UNAVAILABLE, MessageKind::Error}, "", false},
        OutcomeCase{"unbuildable_silent", [](Script& s) { s.build_fails = true; }, UpdateMode::Silent,
                    std::nullopt, UNAVAILABLE_LINE.c_str(), false},
        OutcomeCase{"check_failed_visible", [](Script& s) { s.check_fails = true; }, UpdateMode::Visible,
                    ShownMessage{UPDATE_CHECK_FAILED, MessageKind::Error}, "", false},
        OutcomeCase{"check_failed_silent", [](Script& s) { s.check_fails = true; }, UpdateMode::Silent,
                    std::nullopt, CHECK_FAILED_LINE.c_str(), false},
        OutcomeCase{"download_failed_visible", [](Script& s) { s.download_fails = true; }, UpdateMode::Visible,
                    ShownMessage{UPDATE_INSTALL_FAILED, MessageKind::Error}, "", true},
        OutcomeCase{"download_failed_silent", [](Script& s) { s.download_fails = true; }, UpdateMode::Silent,
                    std::nullopt, INSTALL_FAILED_LINE.c_str(), true},
        OutcomeCase{"install_failed", [](Script& s) { s.install_fails = true; }, UpdateMode::Visible,
                    ShownMessage{UPDATE_INSTALL_FAILED, MessageKind::Error}, "", true}),
    [](auto const& info) { return std::string(info.param.name); });

// The new program file is in place when starting it fails: nothing may say the update was not
// installed or that the old version was kept. The window and the person's work stay, one line
// names the failure, and `updating` stays set so that this process never installs again.
class UpdateFlowRelaunchFailure : public UpdateFlowTest, public ::testing::WithParamInterface<UpdateMode> {};

TEST_P(UpdateFlowRelaunchFailure, KeepsTheWindowSaysSoOnStandardErrorAndNeverInstallsAgain) {
    // Build, check, download and install succeed, and only restart fails, so the new program file
    // is already in place.
    script->restart_fails = true;
    host.set_question_answer(true);
    testing::internal::CaptureStderr();
    run_flow(GetParam());
    auto standard_error = testing::internal::GetCapturedStderr();

    EXPECT_EQ(script->recorded(),
              (std::vector<std::string>{"build", "check", "download 1.0.4", "install new", "restart"}));
    EXPECT_TRUE(host.messages().empty());
    EXPECT_TRUE(host.exit_requests().empty()) << "the window and the person's work stay";
    EXPECT_TRUE(updating());
    EXPECT_EQ(standard_error,
              "[Vrel Quivra] A nova versão foi instalada, mas não pôde ser iniciada: cannot start\n");
    // Also checks that the line never claims the old version was kept.
    EXPECT_EQ(standard_error.find("preservada"), std::string::npos);
    EXPECT_EQ(titles(), (std::vector<std::string>{"title quivra Vrel Quivra — Baixando atualização…",
                                                  "title quivra Vrel Quivra"}));

    // A later check in this process starts nothing; a visible one says that one runs already.
    start_update_check(*app, UpdateMode::Visible);
    // updating is still set, so the visible trigger is answered at once with the already-running
    // dialog, and the updater is not asked again.
    EXPECT_EQ(host.messages(), (std::vector<ShownMessage>{{UPDATE_ALREADY_RUNNING, MessageKind::Information}}));
}

INSTANTIATE_TEST_SUITE_P(Modes, UpdateFlowRelaunchFailure, ::testing::Values(UpdateMode::Visible, UpdateMode::Silent),
                         [](auto const& info) { return info.param == UpdateMode::Visible ? "visible" : "silent"; });

TEST_F(UpdateFlowTest, TitleFailuresGoToStandardErrorAndNeverStopTheFlow) {
    host.set_question_answer(true);
    script->download_fails = true;
    // With every title operation failing, each of the two title steps writes its own line, and the
    // flow still reaches the install-failed dialog.
    host.fail_operation("title");
    testing::internal::CaptureStderr();
    run_flow(UpdateMode::Visible);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Vrel Quivra] Título de progresso indisponível\n[Vrel Quivra] Título da Quivra indisponível\n");
    EXPECT_EQ(host.messages(), (std::vector<ShownMessage>{{UPDATE_INSTALL_FAILED, MessageKind::Error}}));
}

TEST_F(UpdateFlowTest, WithoutAMainWindowTheTitleStepsAreSkipped) {
    // Without the "quivra" view there is no window to title, so neither the title steps nor their
    // failure lines happen.
    host.remove_view("quivra");
    host.set_question_answer(true);
    script->download_fails = true;
    testing::internal::CaptureStderr();
    run_flow(UpdateMode::Visible);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(titles().empty());
}

class UpdateFlowWithoutUpdater : public AppTest {};

// No factory is installed here, so the flow uses whatever updater builder the app has by default.
TEST_F(UpdateFlowWithoutUpdater, EndsWithTheTextThatTheUpdateCannotBePrepared) {
    start_update_check(*app, UpdateMode::Visible);
    app->runtime().shutdown();
    EXPECT_EQ(host.messages(), (std::vector<ShownMessage>{{UPDATER_UNAVAILABLE, MessageKind::Error}}));
    EXPECT_FALSE(desktop_state(*app).updating.load());
}

TEST_F(UpdateFlowTest, ASecondTriggerWhileAFlowRunsStartsNothingAndOnlyAVisibleOneSaysSo) {
    std::promise<void> release;
    // The first flow blocks inside check until release; waiting on check_started makes sure
    // updating is set before the next triggers.
    script->hold_check = release.get_future().share();
    script->offered_version.reset();
    auto started = script->check_started.get_future();
    start_update_check(*app, UpdateMode::Silent);
    started.wait();

    // A silent second trigger while a flow runs is dropped without any message.
    start_update_check(*app, UpdateMode::Silent);
    EXPECT_TRUE(host.messages().empty());
    start_update_check(*app, UpdateMode::Visible);
    EXPECT_EQ(host.messages(), (std::vector<ShownMessage>{{UPDATE_ALREADY_RUNNING, MessageKind::Information}}));
    EXPECT_TRUE(updating());

    // Released, the first flow finds no update; it was silent, so it adds no message.
    release.set_value();
    app->runtime().shutdown();
    EXPECT_EQ(script->recorded(), (std::vector<std::string>{"build", "check"})) << "only one flow ran";
    EXPECT_FALSE(updating());
}

TEST_F(UpdateFlowTest, TheCommandStartsAVisibleCheckAndAnswersNullAtOnce) {
    std::promise<void> release;
    script->hold_check = release.get_future().share();
    script->offered_version.reset();
    // The command answers "null" while the check is still held, so its reply never waits for the
    // flow.
    EXPECT_EQ(success("check_desktop_update", nlohmann::json::object(), "quivra"), "null");
    // A flow that already runs is told in a dialog, not to the caller.
    EXPECT_EQ(success("check_desktop_update", nlohmann::json::object(), "quivra"), "null");
    release.set_value();
    app->runtime().shutdown();
    // The already-running dialog comes first, from the second call. UPDATE_NONE comes after the
    // release, from the first, visible flow.
    EXPECT_EQ(host.messages(), (std::vector<ShownMessage>{{UPDATE_ALREADY_RUNNING, MessageKind::Information},
                                                          {UPDATE_NONE, MessageKind::Information}}));
}

TEST_F(UpdateFlowTest, TheCommandRefusesACallerOutsideTheTwoOrigins) {
    host.set_view("tab-0", "https://outra.example/");
    EXPECT_NE(rejection("check_desktop_update", nlohmann::json::object(), "tab-0").find("<"), 0u);
    // Draining the runtime before the check shows that no flow started for the refused caller, not
    // even the factory build.
    app->runtime().shutdown();
    EXPECT_TRUE(script->recorded().empty());
}

TEST_F(UpdateFlowTest, TheDelayedCheckIsSilentAndStartsFiveSecondsLater) {
    script->offered_version.reset();
    auto started = script->check_started.get_future();
    auto scheduled_at = std::chrono::steady_clock::now();
    // Only the first check fulfils check_started, so the wait below sees the scheduled check
    // start.
    schedule_delayed_update_check(*app);
    // Not a timing test: the bound only keeps a broken timer from hanging the suite.
    ASSERT_EQ(started.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // At least five seconds must pass between scheduling and the check's start.
    EXPECT_GE(std::chrono::steady_clock::now() - scheduled_at, std::chrono::seconds(5));
    app->runtime().shutdown();
    EXPECT_EQ(script->recorded(), (std::vector<std::string>{"build", "check"}));
    EXPECT_TRUE(host.messages().empty()) << "a silent check with no update shows nothing";
}

} // namespace
} // namespace vrel::test
