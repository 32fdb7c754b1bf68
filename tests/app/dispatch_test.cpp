/*
 * Checks the path from a command's name to its answer. The name is matched exactly in the
 * program's command table, and the row's pool runs the task. The task parses the argument text
 * itself, decodes it, runs the caller check and then the body. Cases cover one answer per listed
 * command and look-alike names that get no task. They also cover blocking-pool rows answering
 * while all workers are busy, invoke_handler going by the row it is given, non-JSON or deeply
 * nested argument text, and the version and diagnostic commands.
 */
#include "app_fixture.h"

#include "core/app/command_table.h"
#include "core/channel/command_arguments.h"
#include "core/tab/workspace.h"

#include <array>
#include <future>
#include <latch>
#include <string_view>
#include <vector>

namespace vrel::test {
namespace {

using DispatchTest = AppTest;

TEST_F(DispatchTest, every_program_command_is_taken_and_answered_exactly_once) {
    // The assert keeps an empty list from passing the loop vacuously.
    auto const names = program_command_names();
    ASSERT_FALSE(names.empty());
    for (auto name : names) {
        SCOPED_TRACE(name);
        // A caller that no check admits: every command answers with a rejection, once.
        auto answer = call(std::string(name), nlohmann::json::object(), "stranger");
        ASSERT_TRUE(answer.has_value());
        EXPECT_FALSE(answer->success);
    }
}

TEST_F(DispatchTest, names_that_only_resemble_a_command_are_refused_without_a_task) {
    using namespace std::string_literals;
    // Each name differs from tabs_action by case, surrounding space, one letter, separator, or a
    // trailing newline or NUL, or else it is empty or an unrelated name.
    auto const names = std::to_array<std::string>({
        "Tabs_action", "TABS_ACTION", "tabs_action ", " tabs_action", "tabs_actio", "tabs_actions",
        "tabs-action", "tabs_action\n", "tabs_action\0"s, "", "plugin:event|listen", "unknown",
    });
    for (auto const& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(find_program_command(name), nullptr);
        // No answer at all means no task took the name.
        EXPECT_FALSE(call(name, nlohmann::json{{"action", "new"}}).has_value());
    }
    // No URL was read for any name, so neither a caller check nor a body ran.
    EXPECT_EQ(host.url_reads(), 0u);
}

TEST(CommandRows, the_commands_that_wait_for_a_person_or_another_process_run_on_the_blocking_pool) {
    std::vector<std::string_view> blocking;
    // Collects the blocking-pool rows in table order; the expected list fixes both membership and
    // order.
    for (auto const& row : command_rows())
        if (row.pool == CommandPool::Blocking)
            blocking.push_back(row.name);
    EXPECT_EQ(blocking, (std::vector<std::string_view>{"desktop_audio_capabilities", "desktop_audio_release",
                                                       "desktop_audio_acknowledge_recovery", "desktop_audio_acquire",
                                                       "workspace_confirm_close"}));
}

// A command is posted once, to its row's pool, and everything of it runs there: a command of the
// blocking pool needs no worker at all, so it answers while every worker is taken.
TEST_F(DispatchTest, a_command_of_the_blocking_pool_answers_while_every_worker_is_busy) {
    // Each spawned task counts down the latch and then waits on the shared future, so busy.wait
    // returns only once every worker holds a task.
    auto const workers = static_cast<std::ptrdiff_t>(app->runtime().worker_threads());
    std::latch busy(workers);
    std::promise<void> release;
    auto released = release.get_future().share();
    for (std::ptrdiff_t i = 0; i < workers; ++i)
        app->runtime().spawn([&busy, released] {
            busy.count_down();
            released.wait();
        });
    busy.wait();
    // Releases the workers when the scope ends, including an early return from an ASSERT, so the
    // runtime is not left blocked.
    struct Release {
        std::promise<void>& promise;
        ~Release() { promise.set_value(); }
    } release_at_end{release};

    for (auto const& row : command_rows()) {
        if (row.pool != CommandPool::Blocking)
            continue;
        SCOPED_TRACE(row.name);
        // This call could not return if any step of the command waited for a worker.
        auto answer = call(std::string(row.name), nlohmann::json::object(), "stranger");
        ASSERT_TRUE(answer.has_value());
        EXPECT_FALSE(answer->success);
    }
}

TEST_F(DispatchTest, the_row_found_already_starts_the_command_without_a_second_lookup) {
    // The promise is shared so that it outlives this scope for the callback, which fills it when
    // the handler answers.
    auto answered = std::make_shared<std::promise<Answer>>();
    auto future = answered->get_future();
    // The row decides, not the request's name.
    invoke_handler(*app, *find_command_row("desktop_version"),
                   Request{"no_such_command", "{}", ViewId::TabBar, [answered](Answer answer) { answered->set_value(answer); }});
    // The wait is bounded, so a missing answer fails the test instead of hanging it.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(future.get(), success_answer(version_json()));
}

// The argument text reaches the command's task unparsed: the task parses it, and a text that is no
// JSON reads as no arguments, which the command's own decoding then refuses (or, for a command
// without arguments, ignores).
TEST_F(DispatchTest, the_task_parses_the_argument_text_and_anything_but_json_is_no_arguments) {
    struct Case {
        char const* command;
        char const* arguments;
        bool success;
        std::string text; // the rejection's text, or the success's JSON
    };
    // A truncated object, an empty text and an array all read as no arguments, so tabs_action
    // reports its first key, action. desktop_version takes none and succeeds whatever it is given.
    Case const cases[] = {
        {"tabs_action", "not json", false, "Argumento inválido para o comando tabs_action: action"},
        {"tabs_action", "", false, "Argumento inválido para o comando tabs_action: action"},
        {"tabs_action", "[\"action\"]", false, "Argumento inválido para o comando tabs_action: action"},
        {"tabs_action", "{\"action\":7}", false, "Argumento inválido para o comando tabs_action: action"},
        {"tabs_action", "{\"action\":\"new\"", false, "Argumento inválido para o comando tabs_action: action"},
        {"desktop_version", "not json", true, version_json()},
        {"desktop_version", "{\"extra\":[1,2,3]}", true, version_json()},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(std::string(test.command) + " " + test.arguments);
        auto answer = call_text(test.command, test.arguments, "quivra");
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->success, test.success);
        // A rejection's text travels as a JSON string, so it is quoted with json_text; a success
        // is compared as raw JSON.
        EXPECT_EQ(answer->json, test.success ? test.text : json_text(test.text));
    }
}

// The argument text is the page's, as deep as it likes: nested 100,000 deep, it is parsed and let
// go on the command's pool without exhausting the worker's stack, and decoded like any other.
TEST_F(DispatchTest, an_argument_text_nested_100000_deep_is_decoded_like_any_other) {
    constexpr std::size_t DEPTH = 100'000;
    auto const deep = std::string(DEPTH, '[') + std::string(DEPTH, ']');
    struct Case {
        char const* command;
        std::string arguments;
        bool success;
        std::string text; // the rejection's text, or the success's JSON
    };
    // The deep array fails decoding at the top level and as the action's value. As the value of an
    // unknown key it is ignored, so the request reaches the body.
    Case const cases[] = {
        {"tabs_action", deep, false, "Argumento inválido para o comando tabs_action: action"},
        {"tabs_action", R"({"action":)" + deep + "}", false, "Argumento inválido para o comando tabs_action: action"},
        {"tabs_action", R"({"action":"new","extra":)" + deep + "}", false, WORKSPACE_NOT_CONNECTED},
        {"desktop_version", R"({"extra":)" + deep + "}", true, version_json()},
    };
    for (auto const& test : cases) {
        // Only the first 24 characters are traced, keeping 200,000 brackets out of failure
        // messages.
        SCOPED_TRACE(std::string(test.command) + " " + test.arguments.substr(0, 24));
        auto answer = call_text(test.command, test.arguments, "quivra");
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->success, test.success);
        EXPECT_EQ(answer->json, test.success ? test.text : json_text(test.text));
    }
}

TEST_F(DispatchTest, a_caller_that_fails_the_check_gets_its_text_and_the_body_never_runs) {
    // tabs_action belongs to the tab bar, so the local-bar check refuses tab-0.
    EXPECT_EQ(rejection("tabs_action", {{"action", "new"}}, "tab-0"), "Ação exclusiva da barra local");
}

TEST_F(DispatchTest, a_body_failure_reaches_the_page_as_a_json_string) {
    // With the tab bar's view removed, the body's failure text must arrive quoted as a JSON
    // string.
    host.remove_view("quivra");
    auto answer = call("tabs_snapshot");
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->success);
    EXPECT_EQ(answer->json, json_text("Origem indisponível"));
}

TEST_F(DispatchTest, desktop_version_answers_the_tab_bar_without_reading_its_url) {
    host.remove_view("quivra");
    EXPECT_EQ(success("desktop_version", nlohmann::json::object(), "quivra"), version_json());
    // The tab bar is admitted by its label alone: its view is gone, yet the command succeeds
    // without reading a URL.
    EXPECT_EQ(host.url_reads(), 0u);
}

TEST_F(DispatchTest, desktop_version_needs_the_web_system_or_the_local_origin_from_a_tab) {
    add_tab_record("tab-0");
    host.set_view("tab-0", QUIVRA_URL);
    // From a tab the URL decides: the web system's URL and a local page pass, and another host is
    // refused.
    EXPECT_EQ(success("desktop_version", nlohmann::json::object(), "tab-0"), version_json());
    host.set_view("tab-0", "vrel://localhost/recovery.html");
    EXPECT_EQ(success("desktop_version", nlohmann::json::object(), "tab-0"), version_json());
    host.set_view("tab-0", "https://example.com/");
    EXPECT_EQ(rejection("desktop_version", nlohmann::json::object(), "tab-0"), "Origem não autorizada");
}

TEST_F(DispatchTest, diagnostic_commands_refuse_outside_diagnostic_mode_and_change_nothing) {
    add_tab_record("tab-0");
    host.set_view("tab-0", QUIVRA_URL);
    EXPECT_EQ(rejection("diagnostic_status", nlohmann::json::object(), "tab-0"), "Diagnóstico isolado não está ativo");
    EXPECT_EQ(rejection("diagnostic_exit", nlohmann::json::object(), "tab-0"), "Diagnóstico isolado não está ativo");
    // No exit request was recorded, so the refusal came before any effect.
    EXPECT_TRUE(host.exit_requests().empty());
}

TEST_F(DispatchTest, diagnostic_status_reports_the_window_and_the_flags_in_order) {
    auto settings = plain_settings();
    // A diagnostic directory makes the renewed app run in diagnostic mode, which both commands
    // require.
    settings.diagnostic_dir = "/tmp/vrel-quivra-diagnostic-1";
    renew_app(std::move(settings));
    // ready is set directly so that the status reports it as true.
    desktop_state(*app).ready = true;
    add_tab_record("tab-0");
    host.set_view("tab-0", QUIVRA_URL);
    // The comparison is textual, so the keys must appear in this exact order.
    EXPECT_EQ(success("diagnostic_status", nlohmann::json::object(), "tab-0"),
              R"({"decorations":false,"version":)" + version_json() + R"(,"windows":0,"ready":true,"updating":false})");
    EXPECT_EQ(success("diagnostic_exit", nlohmann::json::object(), "tab-0"), "null");
    // diagnostic_exit answers null and records exactly one exit request, carrying 0.
    EXPECT_EQ(host.exit_requests(), std::vector<int>{0});
}

} // namespace
} // namespace vrel::test
