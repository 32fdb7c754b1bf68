// The audio monitor of the tab web view and the four audio commands, through the whole command
// path on a FakeHost: monitor status, the document check on the main thread, calls ended by
// navigations and process failures, and a main thread that never waits for the helper.

#include "core/app/report_pending_audio_recovery.h"
#include "core/desktop_audio/audio_commands.h"
#include "core/desktop_audio/audio_control.h"
#include "core/desktop_audio/audio_document_check.h"
#include "core/desktop_audio/audio_monitor.h"

#include "app_fixture.h"
#include "fake_audio_helper.h"

#include <chrono>
#include <future>
#include <thread>

namespace vrel::test {
namespace {

using namespace std::chrono_literals;

// The label of the tab web view, which view_from_label maps to TAB_VIEW.
constexpr char TAB[] = "tab-0";
constexpr ViewId TAB_VIEW = ViewId::Tab;

// The helper lives in a base listed before AppTest. Bases are built in declaration order, so the
// helper already exists when the fixture constructor hands it to AppTest's settings.
struct HelperHolder {
    std::shared_ptr<FakeHelperScript> helper = std::make_shared<FakeHelperScript>();
};

class AudioMonitorTest : private HelperHolder, public AppTest {
protected:
    // Registers the tab view at the Quivra URL and gives it a tab record. Engine processes 10 and
    // 11 are what the monitor will read, and the script result "doc" is the document identity the
    // check reads on the main thread.
    AudioMonitorTest()
        : AppTest(settings_with(HelperHolder::helper)) {
        host.set_view(TAB, QUIVRA_URL);
        add_tab_record(TAB);
        host.set_engine_process_ids({10, 11});
        host.set_script_result(std::string(R"("doc")"));
    }

    // The plain settings with this test's process id and the fake helper `helper`.
    static AppSettings settings_with(std::shared_ptr<FakeHelperScript> helper) {
        auto settings = plain_settings();
        // 4242 becomes the prefix of every call token, as in "4242-1".
        settings.process_id = 4242;
        settings.audio_helper_launcher = std::make_shared<FakeHelperLauncher>(std::move(helper));
        return settings;
    }
    FakeHelperScript& script() { return *HelperHolder::helper; }
    std::shared_ptr<FakeHelperScript> script_pointer() { return HelperHolder::helper; }
    Audio& audio() { return audio_state(*app); }

    // The monitor installed and the first page loaded.
    void loaded_tab() {
        // Starting the monitor posts one main task, and running it marks the monitor ready.
        // Navigation 1 is then started and completed, so the page counts as loaded under
        // navigation 1.
        ASSERT_TRUE(start_audio_monitor(*app, TAB_VIEW));
        host.run_main_tasks();
        audio_navigation_started(*app, TAB_VIEW, 1);
        audio_navigation_completed(*app, TAB_VIEW, 1);
    }

    // Runs `body` (which waits for the main thread) while this thread plays the main thread.
    template <typename Body> auto as_main(Body body) {
        // The body runs on another thread while this one pumps main tasks every millisecond.
        // Without the pumping, a command that waits for the document check on the main thread
        // would never get its answer.
        auto pending = std::async(std::launch::async, std::move(body));
        while (pending.wait_for(1ms) != std::future_status::ready)
            host.run_main_tasks();
        return pending.get();
    }
    std::string acquire(std::string document_id = "doc") {
        return as_main([&] {
            auto answer = call("desktop_audio_acquire", {{"documentId", document_id}}, TAB);
            return answer ? answer->json : std::string("<not taken>");
        });
    }
    bool wait_for_messages(std::size_t count) {
        // Polls for up to 3000 × 10 ms, which is 30 seconds.
        for (int attempt = 0; attempt < 3000 && host.messages().size() < count; ++attempt)
            std::this_thread::sleep_for(10ms);
        return host.messages().size() >= count;
    }
    std::size_t call_count() { return audio().record.lock()->calls.size(); }
};

TEST_F(AudioMonitorTest, the_monitor_is_unregistered_then_not_started_then_ready_with_the_engine_processes) {
    // Three states are checked in order: before start, acquire is refused as not registered; after
    // start but before the posted task runs, it is refused as not started; running the one posted
    // task makes the monitor ready with the engine's processes.
    EXPECT_EQ(rejection("desktop_audio_acquire", {{"documentId", "doc"}}, TAB), AUDIO_MONITOR_NOT_REGISTERED);
    ASSERT_TRUE(start_audio_monitor(*app, TAB_VIEW));
    EXPECT_EQ(rejection("desktop_audio_acquire", {{"documentId", "doc"}}, TAB), AUDIO_MONITOR_NOT_STARTED);
    EXPECT_EQ(host.run_main_tasks(), 1u);
    EXPECT_EQ(audio_monitor_status(audio(), TAB_VIEW), AudioMonitorStatus::ready());
    EXPECT_EQ(audio().record.lock()->views[TAB_VIEW].processes, (std::vector<std::uint32_t>{10, 11}));
    EXPECT_TRUE(host.messages().empty());
}

TEST_F(AudioMonitorTest, an_installation_that_cannot_read_the_engine_processes_is_told_and_answered) {
    // When the process read fails, the failure is shown once as an error with the unavailable
    // prefix, and acquire is answered with that same text.
    host.fail_operation("processes");
    ASSERT_TRUE(start_audio_monitor(*app, TAB_VIEW));
    host.run_main_tasks();
    std::string const text = std::string(AUDIO_MONITOR_UNAVAILABLE_PREFIX) + FAKE_OPERATION_FAILED;
    EXPECT_EQ(host.messages(), (std::vector<ShownMessage>{{text, MessageKind::Error}}));
    EXPECT_EQ(rejection("desktop_audio_acquire", {{"documentId", "doc"}}, TAB), text);
}

TEST_F(AudioMonitorTest, a_monitor_that_cannot_be_posted_fails_the_start_and_stays_not_started) {
    // The host refuses the posted task, so start returns false and the status keeps its
    // not-started text.
    host.refuse_main_tasks();
    EXPECT_FALSE(start_audio_monitor(*app, TAB_VIEW));
    EXPECT_EQ(audio_monitor_status(audio(), TAB_VIEW), AudioMonitorStatus{AUDIO_MONITOR_NOT_STARTED});
}

TEST_F(AudioMonitorTest, an_acquire_is_granted_only_to_the_document_that_completed_loading) {
    struct Case {
        char const* what;
        std::function<void()> arrange;
        std::string document_id;
        std::string expected; // a JSON text; empty for a granted call
    };
    // Each expected value is the JSON text of the answer. For the invalid-document case only its
    // start is compared, because the rest of that answer is not fixed here.
    std::vector<Case> const cases{
        {"the same document", [] {}, "doc", ""},
        {"another document", [] {}, "old", json_text(AUDIO_PAGE_GONE)},
        {"an empty identity", [this] { host.set_script_result(std::string(R"("")")); }, "", json_text(AUDIO_PAGE_GONE)},
        {"no identity set", [this] { host.set_script_result(std::string("null")); }, "doc", json_text(AUDIO_PAGE_GONE)},
        {"a script that fails", [this] { host.fail_operation("evaluate"); }, "doc", json_text(FAKE_OPERATION_FAILED)},
        {"a load still running", [this] { audio_navigation_started(*app, TAB_VIEW, 2); }, "doc",
         json_text(AUDIO_PAGE_GONE)},
        {"an identity that is no string", [this] { host.set_script_result(std::string("5")); }, "doc",
         AUDIO_DOCUMENT_INVALID_PREFIX},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case on a tab of its own: a fresh App, the same helper.
        renew_app(settings_with(script_pointer()));
        add_tab_record(TAB);
        loaded_tab();
        // The host outlives renew_app, so the script result and the evaluate failure left by the
        // previous case are reset before this case arranges its own.
        host.set_script_result(std::string(R"("doc")"));
        host.fail_operation("evaluate", false);
        c.arrange();
        auto answer = acquire(c.document_id);
        if (c.expected.empty())
            EXPECT_TRUE(answer.starts_with("\"4242-")) << answer;
        else if (c.expected == AUDIO_DOCUMENT_INVALID_PREFIX)
            EXPECT_TRUE(answer.starts_with("\"" + c.expected)) << answer;
        else
            EXPECT_EQ(answer, c.expected);
    }
    EXPECT_EQ(script().logged().size(), 1u); // only the granted one reached the helper
}

// Acquire sends the processes the monitor recorded at load, 10 and 11. Neither new engine
// processes ({12}) nor a failing read changes that, and no message is shown.
TEST_F(AudioMonitorTest, an_acquire_spares_the_processes_the_monitor_last_read_without_reading_them_again) {
    struct Case {
        char const* what;
        std::function<void()> arrange;
    };
    std::vector<Case> const cases{
        {"the engine's processes changed since", [this] { host.set_engine_process_ids({12}); }},
        {"the engine's processes cannot be read now", [this] { host.fail_operation("processes"); }},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        renew_app(settings_with(script_pointer()));
        add_tab_record(TAB);
        // Undoes the previous case's arrangement on the shared host before the tab loads.
        host.set_engine_process_ids({10, 11});
        host.fail_operation("processes", false);
        loaded_tab();
        // Counting requests first makes the +1 below exactly this acquire.
        auto const requests = script().logged().size();
        c.arrange();
        EXPECT_EQ(acquire(), R"("4242-1")");
        ASSERT_EQ(script().logged().size(), requests + 1);
        EXPECT_EQ(script().logged().back(), R"({"operation":"acquire","token":"4242-1","owned_processes":[10,11]})");
        EXPECT_TRUE(host.messages().empty());
    }
}

TEST_F(AudioMonitorTest, a_reload_during_a_call_releases_it_and_a_tab_without_calls_sends_nothing) {
    loaded_tab();
    // A navigation with no call in place sends nothing to the helper.
    audio_navigation_started(*app, TAB_VIEW, 2); // no call yet
    audio_navigation_completed(*app, TAB_VIEW, 2);
    EXPECT_EQ(acquire(), R"("4242-1")");
    // Starting navigation 3 ends call 4242-1, so the release becomes the helper's second request.
    audio_navigation_started(*app, TAB_VIEW, 3);
    ASSERT_TRUE(script().wait_for_requests(2));
    EXPECT_EQ(script().logged().at(1), R"({"operation":"release","token":"4242-1"})");
    // The page's own release of the token it already lost answers null and sends nothing, so the
    // log stays at two requests.
    EXPECT_EQ(success("desktop_audio_release", {{"token", "4242-1"}}, TAB), "null");
    EXPECT_EQ(script().logged().size(), 2u);
}

TEST_F(AudioMonitorTest, a_failed_web_process_releases_the_calls_and_the_page_waits_for_a_new_navigation) {
    loaded_tab();
    EXPECT_EQ(acquire(), R"("4242-1")");
    // The process failure releases the call. Completing navigation 1 afterwards does not bring the
    // page back: only a new navigation does, so acquire is refused as page gone.
    audio_process_failed(*app, TAB_VIEW);
    ASSERT_TRUE(script().wait_for_requests(2));
    audio_navigation_completed(*app, TAB_VIEW, 1);
    EXPECT_EQ(acquire(), json_text(AUDIO_PAGE_GONE));
}

TEST_F(AudioMonitorTest, a_release_that_fails_while_the_page_changes_is_told_and_resets_the_page) {
    loaded_tab();
    EXPECT_EQ(acquire(), R"("4242-1")");
    // From here the fake helper's exchanges end with this text.
    script().ended = "Broken pipe (os error 32)";
    audio_navigation_started(*app, TAB_VIEW, 2);
    ASSERT_TRUE(wait_for_messages(2));
    // The reset tried the still recorded call once more, and told its own failure first.
    EXPECT_EQ(host.messages(), (std::vector<ShownMessage>{
                                   {"Broken pipe (os error 32)", MessageKind::Error},
                                   {"Falha ao restaurar áudio: Broken pipe (os error 32)", MessageKind::Error}}));
    // Three requests: the acquire, the failed release, and the reset's retry. The call stays
    // recorded and the page has no navigation until the next one.
    EXPECT_EQ(script().logged().size(), 3u);
    EXPECT_EQ(call_count(), 1u);
    EXPECT_EQ(audio().record.lock()->views[TAB_VIEW].page.navigation, std::nullopt);
}

TEST_F(AudioMonitorTest, an_unreadable_process_list_resets_the_page_until_a_refresh_succeeds) {
    loaded_tab();
    // An unreadable process list at a process failure is shown with its prefix. Acquire is then
    // refused with the read failure's own text until a navigation after a successful read grants a
    // call again.
    host.fail_operation("processes");
    audio_process_failed(*app, TAB_VIEW);
    EXPECT_EQ(host.messages(), (std::vector<ShownMessage>{{std::string(AUDIO_PROCESSES_UNKNOWN_PREFIX) +
                                                               FAKE_OPERATION_FAILED,
                                                           MessageKind::Error}}));
    EXPECT_EQ(rejection("desktop_audio_acquire", {{"documentId", "doc"}}, TAB), FAKE_OPERATION_FAILED);
    host.fail_operation("processes", false);
    audio_navigation_started(*app, TAB_VIEW, 2);
    audio_navigation_completed(*app, TAB_VIEW, 2);
    // This is the App's first granted call, so its counter starts at 1.
    EXPECT_EQ(acquire(), R"("4242-1")");
}

TEST_F(AudioMonitorTest, the_main_thread_never_waits_for_a_helper_that_hangs) {
    loaded_tab();
    EXPECT_EQ(acquire(), R"("4242-1")");
    // While held, the helper stays inside its exchange without answering.
    script().hold(true);
    // The release runs on its own thread because it blocks inside the held exchange.
    auto release = std::async(std::launch::async, [&] { return call("desktop_audio_release", {{"token", "4242-1"}}, TAB); });
    ASSERT_TRUE(script().wait_for_requests(2)); // the release is inside its exchange now
    // The events run on another thread, so a main thread that waited for the helper shows up as a
    // missed 30 s bound instead of a hung test.
    auto events = std::async(std::launch::async, [&] {
        audio_navigation_started(*app, TAB_VIEW, 2);
        audio_navigation_completed(*app, TAB_VIEW, 2);
        audio_process_failed(*app, TAB_VIEW);
        return true;
    });
    EXPECT_EQ(events.wait_for(30s), std::future_status::ready);
    script().hold(false);
    // Once the hold is lifted, the waiting release completes and succeeds.
    EXPECT_TRUE(release.get()->success);
}

TEST_F(AudioMonitorTest, navigations_while_the_helper_hangs_keep_one_release_per_view_and_leave_the_pool_free) {
    loaded_tab();
    EXPECT_EQ(acquire(), R"("4242-1")");
    script().hold(true);
    // More navigations than the blocking pool has threads, each of them ending the same call.
    for (std::uint64_t navigation = 2; navigation < 12; ++navigation)
        audio_navigation_started(*app, TAB_VIEW, navigation);
    ASSERT_TRUE(script().wait_for_requests(2)); // the first release is inside its exchange
    std::promise<void> ran;
    auto waited_for_a_person = ran.get_future();
    // This blocking task runs while the helper still hangs, so the ten navigations did not take
    // every thread of the blocking pool.
    app->runtime().spawn_blocking([&ran] { ran.set_value(); });
    EXPECT_EQ(waited_for_a_person.wait_for(30s), std::future_status::ready);
    script().hold(false);
    // After the hold ends, the one release finishes and the call is no longer recorded.
    EXPECT_TRUE(eventually([&] { return call_count() == 0; }));
    EXPECT_EQ(waited_for_a_person.wait_for(30s), std::future_status::ready);
    // Two requests in all: the acquire and a single release, however many navigations ended the
    // call.
    EXPECT_EQ(script().logged().size(), 2u); // the call was released once
    EXPECT_TRUE(host.messages().empty());
}

TEST_F(AudioMonitorTest, navigations_that_join_a_waiting_release_share_its_one_report) {
    loaded_tab();
    EXPECT_EQ(acquire(), R"("4242-1")");
    script().hold(true);
    audio_navigation_started(*app, TAB_VIEW, 2);
    ASSERT_TRUE(script().wait_for_requests(2)); // that release is inside its exchange
    for (std::uint64_t navigation = 3; navigation < 6; ++navigation)
        audio_navigation_started(*app, TAB_VIEW, navigation);
    script().ended = "Broken pipe (os error 32)";
    script().hold(false);
    // Four messages: a reset and a told message for each of the two releases.
    ASSERT_TRUE(wait_for_messages(4));
    // The first release and the one the three later navigations joined: each failed, reset the
    // page (which tried the call once more) and was told once.
    ShownMessage const reset{"Broken pipe (os error 32)", MessageKind::Error};
    ShownMessage const told{"Falha ao restaurar áudio: Broken pipe (os error 32)", MessageKind::Error};
    EXPECT_EQ(host.messages(), (std::vector<ShownMessage>{reset, told, reset, told}));
    // Five requests: the acquire, then a failed release and a retry for each of the two releases.
    EXPECT_EQ(script().logged().size(), 5u);
    EXPECT_EQ(call_count(), 1u);
}

TEST_F(AudioMonitorTest, views_without_a_monitor_are_not_followed) {
    // TabBar has no monitor, so its navigation and process failure leave both views' pages at
    // their defaults.
    audio_navigation_started(*app, ViewId::TabBar, 1);
    audio_process_failed(*app, ViewId::TabBar);
    EXPECT_EQ(audio().record.lock()->views[ViewId::TabBar].page, AudioPage{});
    EXPECT_EQ(audio().record.lock()->views[TAB_VIEW].page, AudioPage{});
}

TEST_F(AudioMonitorTest, capabilities_release_and_acknowledge_answer_without_starting_a_helper) {
    // With no helper running, capabilities answers protocol 1, releasing an unknown token answers
    // null, acknowledge is refused as unavailable, and no helper is started.
    EXPECT_EQ(success("desktop_audio_capabilities", nlohmann::json::object(), TAB), R"({"protocol":1})");
    EXPECT_EQ(success("desktop_audio_release", {{"token", "1-1"}}, TAB), "null");
    EXPECT_EQ(rejection("desktop_audio_acknowledge_recovery", nlohmann::json::object(), TAB), AUDIO_UNAVAILABLE);
    EXPECT_EQ(script().spawns, 0);
}

TEST_F(AudioMonitorTest, acknowledge_and_capabilities_reach_a_running_helper) {
    loaded_tab();
    EXPECT_EQ(acquire(), R"("4242-1")");
    // The queued failure is the answer to the next exchange, so capabilities is rejected with it.
    // The following acknowledge succeeds and is the last line the helper received.
    script().answers.push_back(fail("AUDIO_RECOVERY_REQUIRED:2 sessões"));
    EXPECT_EQ(rejection("desktop_audio_capabilities", nlohmann::json::object(), TAB), "AUDIO_RECOVERY_REQUIRED:2 sessões");
    EXPECT_EQ(success("desktop_audio_acknowledge_recovery", nlohmann::json::object(), TAB), "null");
    EXPECT_EQ(script().logged().back(), R"({"operation":"acknowledge_recovery"})");
}

TEST_F(AudioMonitorTest, a_pending_recovery_is_shown_at_start_up_without_its_markers) {
    loaded_tab();
    EXPECT_EQ(acquire(), R"("4242-1")");
    // Each "AUDIO_RECOVERY_REQUIRED:" marker is dropped from the shown text, leaving "1 sessões;
    // x". A second report with no failure queued shows nothing more.
    script().answers.push_back(fail("AUDIO_RECOVERY_REQUIRED:1 sessões; AUDIO_RECOVERY_REQUIRED:x"));
    report_pending_audio_recovery(*app);
    EXPECT_EQ(host.messages(), (std::vector<ShownMessage>{{"Recuperação de áudio pendente: 1 sessões; x",
                                                           MessageKind::Error}}));
    script().answers.clear();
    report_pending_audio_recovery(*app);
    EXPECT_EQ(host.messages().size(), 1u);
}

} // namespace
} // namespace vrel::test
