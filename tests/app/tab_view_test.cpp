/*
 * Tests how the tab bar's start action creates the first tab view, sends it to the web system and
 * reports each step. They also cover the watchdog that moves a stalled navigation to the recovery
 * page, tab activation, and the recovery page's failure form. Each test drives the App through the
 * fixture's host. The host records operations as "verb id [url]" strings, lists created views and
 * emitted events, and can be told to fail named operations. A start goes through creation, showing
 * and focusing before navigation, and each published step carries a revision and a per-tab
 * generation.
 */
#include "app_fixture.h"

#include "core/tab/tab_list.h"
#include "core/tab/tab_view.h"

#include <string>
#include <vector>

namespace vrel::test {
namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

constexpr char QUIVRA_ADDRESS[] = "https://quivra.vrel.com.br/";

// The helpers send commands as coming from the "quivra" view, which is the tab bar's view. Events
// are published to that view too.
class TabViewTest : public AppTest {
protected:
    // Returns the JSON answer of a successful start. start_error returns the rejection text
    // instead.
    std::string start_answer() { return success("tabs_action", {{"action", "start"}}, "quivra"); }
    std::string start_error() { return rejection("tabs_action", {{"action", "start"}}, "quivra"); }
    TabRecord first_record() { return snapshot_tabs(*app)->tabs.at(0); }
    // Keeps only the "desktop-tabs" payloads, in emission order, so a test can count publications
    // apart from other events.
    std::vector<std::string> published() {
        std::vector<std::string> payloads;
        for (auto const& event : host.emitted())
            if (event.event == "desktop-tabs")
                payloads.push_back(event.payload_json);
        return payloads;
    }
};

TEST_F(TabViewTest, start_creates_the_tab_view_on_the_start_page_and_sends_it_to_the_web_system) {
    // The answer has revision 2 because the start publishes twice. The first publication is the
    // shown tab at generation 0. The second is the navigation, which raises the generation to 1.
    // Only the answer carries "confirm_close".
    EXPECT_EQ(start_answer(), R"({"revision":2,"workspace_ready":false,"tabs":[)"
                              R"({"id":"tab-0","title":"Quivra","loading":true,"generation":1}],"active":"tab-0","confirm_close":null})");
    // The view is created on the local recovery page and is only sent to the web system after it
    // is shown and focused. If the navigation fails, the tab stays on a page that can still load.
    EXPECT_EQ(host.operations(), (Lines{"create tab-0 vrel://localhost/recovery.html", "show tab-0", "focus tab-0",
                                        std::string("navigate tab-0 ") + QUIVRA_ADDRESS}));
    // The shown tab is published first, then the navigation's generation.
    EXPECT_EQ(published(), (Lines{
                               R"({"revision":1,"workspace_ready":false,"tabs":[{"id":"tab-0","title":"Quivra","loading":true,"generation":0}],"active":"tab-0"})",
                               R"({"revision":2,"workspace_ready":false,"tabs":[{"id":"tab-0","title":"Quivra","loading":true,"generation":1}],"active":"tab-0"})",
                           }));
    // Exactly one view is created. It has no data directory of its own outside diagnostic mode,
    // and it carries the tab initialization script.
    auto const created = host.created_views();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].view, ViewId::Tab);
    EXPECT_FALSE(created[0].data_directory.has_value());
    EXPECT_EQ(created[0].initialization_script, tab_init_script());
}

// The whole creation runs on the main thread in the action's one step: no blocking trip per window
// or view operation.
TEST_F(TabViewTest, start_is_one_round_trip_to_the_main_thread) {
    EXPECT_EQ(host.main_thread_steps(), 0u);
    start_answer();
    EXPECT_EQ(host.main_thread_steps(), 1u);
    // Four operations for one main-thread step shows that all of them ran in the step.
    EXPECT_EQ(host.operations().size(), 4u) << "created, shown, focused, sent to the web system";
    EXPECT_EQ(host.calls_off_the_main_thread(), 0u);
}

TEST_F(TabViewTest, the_initialization_script_carries_the_web_systems_origin_as_a_json_string) {
    auto const& script = tab_init_script();
    // The origin must appear as a quoted JSON string with its trailing slash dropped, and the
    // placeholder token must no longer be in the script.
    EXPECT_NE(script.find(R"(const QUIVRA_ORIGIN = "https://quivra.vrel.com.br";)"), std::string::npos);
    EXPECT_EQ(script.find("VREL_QUIVRA_ORIGIN_JSON;"), std::string::npos);
    // Each needle marks a part the script must keep: the workspace and audio protocol markers with
    // their numbers, the desktop object, the Tab key handling and the commands the page sends.
    for (auto const* needle : {"__VREL_DESKTOP_WORKSPACE__', 2", "__VREL_QUIVRA_AUDIO_PROTOCOL__', 1",
                               "__VREL_QUIVRA_AUDIO_DOCUMENT__", "window.__VREL_DESKTOP__", "event.code === 'Tab'",
                               "'tab_shortcut'", "'desktop_ready'", "'tab_open_link'"})
        EXPECT_NE(script.find(needle), std::string::npos) << needle;
}

TEST_F(TabViewTest, in_diagnostic_mode_the_tab_keeps_its_data_in_the_diagnostic_directory) {
    // The directory is set when the App is built: a fresh one for this test.
    auto settings = plain_settings();
    settings.diagnostic_dir = "/tmp/vrel-quivra-diagnostic-7";
    renew_app(std::move(settings));
    ASSERT_TRUE(create_first_tab(*app, QUIVRA_ADDRESS));
    // The view's data directory is the diagnostic directory with a "webview" subdirectory
    // appended.
    EXPECT_EQ(host.created_views().at(0).data_directory, std::filesystem::path("/tmp/vrel-quivra-diagnostic-7/webview"));
}

TEST_F(TabViewTest, a_second_start_is_refused_and_adds_nothing) {
    start_answer();
    // With a record in place, the second start fails on the window check.
    EXPECT_EQ(start_error(), "A janela já iniciou");
    {
        auto state = tabs_state(*app).tab_state.lock();
        state->tabs.clear();
    }
    host.clear_operations();
    // With the records cleared, a second start is still refused by a different check. It creates
    // no record and asks the host for nothing.
    EXPECT_EQ(start_error(), "A Quivra já está aberta nesta janela");
    EXPECT_TRUE(snapshot_tabs(*app)->tabs.empty());
    EXPECT_TRUE(host.operations().empty());
}

TEST_F(TabViewTest, a_failed_creation_leaves_no_record) {
    host.fail_operation("create");
    // The create failure is reported and no record is kept. The tab list stays empty rather than
    // holding a tab without a view.
    EXPECT_EQ(start_error(), "Não foi possível criar a aba");
    EXPECT_TRUE(snapshot_tabs(*app)->tabs.empty());
    host.fail_operation("create", false);
    // With creation working again but the window's own view gone, create_first_tab reports that
    // the window is unavailable.
    host.remove_view("quivra");
    EXPECT_EQ(create_first_tab(*app, QUIVRA_ADDRESS).error().text, "Janela indisponível");
}

TEST_F(TabViewTest, a_tab_whose_audio_monitor_cannot_start_stays_on_the_start_page) {
    // With main-loop tasks refused, the start stops after creation. The record is kept with
    // loading true and generation 0, no tab is active, and show, focus and navigate never happen.
    host.refuse_main_tasks();
    EXPECT_EQ(start_error(), "Laço principal encerrado");
    EXPECT_EQ(first_record(), (TabRecord{"tab-0", "Quivra", true, 0}));
    EXPECT_EQ(snapshot_tabs(*app)->active, "");
    EXPECT_EQ(host.operations(), Lines{"create tab-0 vrel://localhost/recovery.html"});
}

TEST_F(TabViewTest, a_failed_navigation_keeps_the_raised_generation_and_publishes_nothing) {
    host.fail_operation("navigate");
    EXPECT_EQ(start_error(), "Não foi possível abrir a Quivra");
    // The generation was raised to 1 before the navigation was tried, so a failed navigation
    // leaves it at 1.
    EXPECT_EQ(first_record(), (TabRecord{"tab-0", "Quivra", true, 1}));
    // Only the activation was published, because the navigation's publication comes after a
    // successful navigate.
    EXPECT_EQ(published().size(), 1u) << "only the activation";
}

TEST_F(TabViewTest, the_watchdog_shows_the_recovery_page_only_for_a_current_navigation_that_has_not_loaded) {
    start_answer();
    host.clear_operations();
    // The start left generation 1, so a watchdog armed for generation 0 belongs to an older
    // navigation and does nothing.
    recover_stalled_tab(*app, ViewId::Tab, 0);
    EXPECT_TRUE(host.operations().empty()) << "an older generation";
    {
        auto state = tabs_state(*app).tab_state.lock();
        state->tabs[0].loading = false;
    }
    // The current generation, but the tab has already loaded, so nothing is done.
    recover_stalled_tab(*app, ViewId::Tab, 1);
    EXPECT_TRUE(host.operations().empty()) << "loaded in time";
    {
        auto state = tabs_state(*app).tab_state.lock();
        state->tabs[0].loading = true;
    }
    // Current generation and still loading is the only case that navigates. The target is the
    // recovery page with "?recovery=1", and the record is left as it was.
    recover_stalled_tab(*app, ViewId::Tab, 1);
    EXPECT_EQ(host.operations(), Lines{"navigate tab-0 vrel://localhost/recovery.html?recovery=1"});
    EXPECT_EQ(first_record(), (TabRecord{"tab-0", "Quivra", true, 1})) << "the record is not touched";

    host.clear_operations();
    host.fail_operation("navigate");
    recover_stalled_tab(*app, ViewId::Tab, 1); // only a line on standard error
    // With the view removed, the watchdog finds nothing to navigate, so no operation is recorded.
    host.remove_view("tab-0");
    recover_stalled_tab(*app, ViewId::Tab, 1);
    EXPECT_TRUE(host.operations().empty());
}

// A watchdog that fires after the window has gone (its tab view with it) has nothing to recover:
// it ends without a word. Only a view that is there and cannot be sent to the recovery page is
// worth a line.
TEST_F(TabViewTest, the_watchdog_ends_silently_when_the_tab_view_is_gone) {
    // Each case sets whether the view exists and whether navigate fails, and gives the exact text
    // expected on standard error.
    struct Case {
        char const* name;
        bool view_gone;
        bool navigation_fails;
        char const* written;
    };
    start_answer();
    for (auto const& c : std::vector<Case>{
             {"the view is gone", true, false, ""},
             {"the view is gone and could not navigate anyway", true, true, ""},
             {"the view is there but cannot navigate", false, true, "[Vrel Quivra] Recuperação indisponível\n"},
         }) {
        SCOPED_TRACE(c.name);
        if (c.view_gone)
            host.remove_view("tab-0");
        else
            host.set_view("tab-0", QUIVRA_ADDRESS);
        // Every case expects no recorded operation. A navigate that is set to fail is recorded in
        // none of them.
        host.fail_operation("navigate", c.navigation_fails);
        host.clear_operations();
        ::testing::internal::CaptureStderr();
        recover_stalled_tab(*app, ViewId::Tab, 1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.written);
        EXPECT_TRUE(host.operations().empty());
        EXPECT_EQ(first_record(), (TabRecord{"tab-0", "Quivra", true, 1})) << "the record is not touched";
        // Failure is turned off so that the next case starts from a working host.
        host.fail_operation("navigate", false);
    }
}

TEST_F(TabViewTest, open_quivra_from_the_recovery_page_sends_the_tab_to_the_web_system_again) {
    start_answer();
    // The tab must be on the recovery page for open_quivra to be accepted. The answer is JSON
    // null.
    host.set_view("tab-0", RECOVERY_PAGE_URL);
    host.clear_operations();
    EXPECT_EQ(success("open_quivra", json::object(), "tab-0"), "null");
    EXPECT_EQ(host.operations(), Lines{std::string("navigate tab-0 ") + QUIVRA_ADDRESS});
    // Navigating again raises the generation from 1 to 2 and marks the tab loading, so a watchdog
    // from the first navigation is now stale.
    EXPECT_EQ(first_record().generation, 2u);
    EXPECT_TRUE(first_record().loading);

    // A view without a record of its own (the workspace owner after a sync) cannot navigate.
    set_owner("tab-0");
    {
        // With "tab-0" as the workspace owner and no records left, the view has no record to
        // update, so open_quivra is rejected.
        auto state = tabs_state(*app).tab_state.lock();
        state->tabs.clear();
    }
    EXPECT_EQ(rejection("open_quivra", json::object(), "tab-0"), "Aba não encontrada");
}

TEST_F(TabViewTest, activating_a_tab_shows_it_hides_the_previous_one_and_focuses_it) {
    host.set_view("tab-0", LOCAL_URL);
    add_tab_record("tab-0");
    add_tab_record("workspace-a");
    // The previous tab had a view of its own: the only other view of the program is the tab bar's,
    // which stands in for it here.
    add_tab_record("quivra");
    // This first activation makes "quivra" the previous active tab. Its operations are cleared
    // before the activation under test.
    ASSERT_TRUE(activate_tab(*app, "quivra"));
    host.clear_operations();
    ASSERT_TRUE(activate_tab(*app, "tab-0"));
    // The order is show the new tab, hide the old one, then focus. The new tab is visible before
    // the old one disappears.
    EXPECT_EQ(host.operations(), (Lines{"show tab-0", "hide quivra", "focus tab-0"}));
    EXPECT_EQ(snapshot_tabs(*app)->active, "tab-0");
    // A previous tab without a view of its own is not hidden.
    tabs_state(*app).tab_state.lock()->active = "workspace-a";
    host.clear_operations();
    ASSERT_TRUE(activate_tab(*app, "tab-0"));
    EXPECT_EQ(host.operations(), (Lines{"show tab-0", "focus tab-0"}));
    // "quivra" is put back as the active tab so that the hide step has a view to act on in the
    // cases below.
    tabs_state(*app).tab_state.lock()->active = "quivra";

    struct Case {
        char const* id;
        char const* failing;
        char const* expected;
    };
    // Each case is an id and the host operation made to fail, with the rejection text expected. An
    // unknown id and a record without a view fail before any host call.
    for (auto const& c : std::vector<Case>{
             {"tab-9", "", "Aba não encontrada"},
             {"workspace-a", "", "Aba indisponível"},
             {"tab-0", "show", "Não foi possível exibir a aba"},
             {"tab-0", "hide", "Não foi possível ocultar a aba anterior"},
             {"tab-0", "focus", "Não foi possível focar a aba"},
         }) {
        SCOPED_TRACE(c.expected);
        // The failure is switched on only for this case and off again after it, so the cases do
        // not affect one another.
        host.fail_operation(c.failing);
        EXPECT_EQ(activate_tab(*app, c.id).error().text, c.expected);
        host.fail_operation(c.failing, false);
    }
    // In the focus case the active id was already stored when focus failed. Show and hide failures
    // leave it unchanged.
    EXPECT_EQ(snapshot_tabs(*app)->active, "tab-0") << "set before the focus failed";
}

TEST_F(TabViewTest, the_recovery_pages_failure_form_is_told_by_one_rule_that_the_watchdogs_page_meets) {
    // Only the recovery page in the form the watchdog opens counts. The start page is not the
    // failure form, and neither is the web system's address with the same query.
    EXPECT_TRUE(is_recovery_page_in_failure_form(app->urls(), RECOVERY_PAGE_URL));
    EXPECT_FALSE(is_recovery_page_in_failure_form(app->urls(), START_PAGE_URL));
    EXPECT_FALSE(is_recovery_page_in_failure_form(app->urls(), "https://quivra.vrel.com.br/?recovery=1"));
}

TEST_F(TabViewTest, activate_from_the_tab_bar_needs_an_id_while_not_connected) {
    // An activate without an id and one with a null id are both rejected with the same text.
    EXPECT_EQ(rejection("tabs_action", {{"action", "activate"}}, "quivra"), "Aba ausente");
    EXPECT_EQ(rejection("tabs_action", {{"action", "activate"}, {"id", nullptr}}, "quivra"), "Aba ausente");
}

} // namespace
} // namespace vrel::test
