/*
 * Tests the tab bar's actions, tab shortcuts, menu items, window close requests and desktop_ready
 * through the App's command layer on a FakeHost. Each fixture starts with one recorded, active tab
 * view, "tab-0", showing the web page. Every call is reduced to an Outcome: the last workspace
 * command emitted to the page, the host's window operations, or the refusal text. After
 * connect_workspace_page the page owns the tab list, and tab actions are forwarded as
 * "desktop-workspace-command" events instead of being run locally.
 */
#include "app_fixture.h"

#include "core/app/app_events.h"
#include "core/channel/command_arguments.h"
#include "core/tab/tab_actions.h"
#include "core/tab/tab_view.h"

#include <optional>
#include <string>
#include <vector>

namespace vrel::test {
namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

constexpr char NOT_CONNECTED[] = "A Quivra web precisa estar atualizada e conectada para abrir abas compartilhadas.";
// Lists the six menu item ids in the order tab_menu_items returns them.
constexpr char MENU_LINE[] = "menu quivra desktop-back,desktop-forward,desktop-reload,desktop-home,desktop-fullscreen,desktop-update";

enum class Connection { Connected, NotConnected };

// What an action did: the workspace command it sent, the window operations it made, or its text.
struct Outcome {
    std::optional<std::string> sent;
    Lines operations;
    std::optional<std::string> error;
    bool operator==(Outcome const&) const = default;
};

// Lets gtest print a mismatched Outcome in one line, with "-" for an absent part.
void PrintTo(Outcome const& outcome, std::ostream* out) {
    *out << "sent=" << outcome.sent.value_or("-") << " operations=";
    for (auto const& line : outcome.operations)
        *out << "[" << line << "]";
    *out << " error=" << outcome.error.value_or("-");
}

// Each helper fills exactly one of the three parts, so an outcome that also sent or operated
// compares unequal.
Outcome sent(std::string payload) { return {std::move(payload), {}, std::nullopt}; }
Outcome did(Lines operations) { return {std::nullopt, std::move(operations), std::nullopt}; }
Outcome refused(std::string text) { return {std::nullopt, {}, std::move(text)}; }

class TabActionsTest : public AppTest {
protected:
    TabActionsTest() {
        host.set_view("tab-0", QUIVRA_URL);
        add_tab_record("tab-0");
        tabs_state(*app).tab_state.lock()->active = "tab-0";
    }

    void connect_workspace_page() {
        // workspace_connect answers the new lease as a JSON number text. The sync then uses that
        // lease with sequence 1 and a one-tab snapshot, which replaces the local tab list.
        auto const lease = std::stoull(success("workspace_connect", json::object(), "tab-0"));
        json const snapshot = {{"active", "workspace-a"},
                               {"tabs", json::array({{{"id", "workspace-a"}, {"title", "A"}, {"loading", false}}})}};
        ASSERT_EQ(success("workspace_sync", {{"lease", lease}, {"sequence", 1}, {"snapshot", snapshot}}, "tab-0"), "null");
    }

    void arrange(Connection connection) {
        if (connection == Connection::Connected)
            connect_workspace_page();
        // The connection's own window work is cleared so it never shows in a later outcome.
        host.clear_operations();
    }

    std::vector<std::string> commands_sent() {
        std::vector<std::string> payloads;
        for (auto const& event : host.emitted())
            if (event.event == "desktop-workspace-command")
                payloads.push_back(event.payload_json);
        return payloads;
    }

    Outcome outcome_of(std::string const& command, json args, std::string const& label) {
        // Counting commands first means an action that sends nothing is not credited with an
        // earlier command; only the last new one is kept.
        auto const before = commands_sent().size();
        host.clear_operations();
        auto answer = call(command, std::move(args), label);
        Outcome outcome;
        // No answer means the command was not taken at all, which differs from a refusal carrying
        // text.
        if (!answer) {
            outcome.error = "<not taken>";
            return outcome;
        }
        if (!answer->success)
            outcome.error = json::parse(answer->json).get<std::string>();
        auto const commands = commands_sent();
        if (commands.size() > before)
            outcome.sent = commands.back();
        outcome.operations = host.operations();
        return outcome;
    }

    Outcome bar_action(std::string action, std::optional<std::string> id = std::nullopt) {
        json args = {{"action", std::move(action)}};
        // "id" is left out rather than set to null when absent, which the activate-without-id
        // cases rely on.
        if (id)
            args["id"] = *id;
        return outcome_of("tabs_action", std::move(args), "quivra");
    }

    Outcome shortcut(std::string action, std::string label = "tab-0") {
        return outcome_of("tab_shortcut", {{"action", std::move(action)}}, label);
    }
};

struct RoutingCase {
    Connection connection;
    char const* action;
    std::optional<std::string> id;
    Outcome expected;
};

// While connected, navigation and close are forwarded with null id and url, while menu, minimize
// and fullscreen stay local. Action names are case-sensitive. While not connected, navigation is
// refused; close and quit close the window; activate shows and focuses a known tab. The two
// maximize cases expect 1 then 0, so maximize toggles on the window's current state.
TEST_F(TabActionsTest, the_tab_bars_actions_go_to_the_web_system_while_connected_and_stay_local_otherwise) {
    auto const C = Connection::Connected;
    auto const N = Connection::NotConnected;
    auto const cases = std::vector<RoutingCase>{
        {C, "new", std::nullopt, sent(R"({"action":"new","id":null,"url":null})")},
        {C, "next", "workspace-a", sent(R"({"action":"next","id":"workspace-a","url":null})")},
        {C, "previous", "workspace-a", sent(R"({"action":"previous","id":"workspace-a","url":null})")},
        {C, "back", std::nullopt, sent(R"({"action":"back","id":null,"url":null})")},
        {C, "forward", std::nullopt, sent(R"({"action":"forward","id":null,"url":null})")},
        {C, "reload", std::nullopt, sent(R"({"action":"reload","id":null,"url":null})")},
        {C, "home", std::nullopt, sent(R"({"action":"home","id":null,"url":null})")},
        {C, "quit", std::nullopt, sent(R"({"action":"quit","id":null,"url":null})")},
        {C, "close", "workspace-a", sent(R"({"action":"close","id":"workspace-a","url":null})")},
        {C, "activate", "workspace-a", sent(R"({"action":"activate","id":"workspace-a","url":null})")},
        {C, "activate", std::nullopt, sent(R"({"action":"activate","id":null,"url":null})")},
        {C, "start", std::nullopt, refused("A janela já iniciou")},
        {C, "menu", std::nullopt, did({MENU_LINE})},
        {C, "minimize", std::nullopt, did({"minimize quivra"})},
        {C, "fullscreen", std::nullopt, did({"fullscreen quivra 1"})},
        {C, "Close", std::nullopt, refused("Ação desconhecida")},
        {N, "new", std::nullopt, refused(NOT_CONNECTED)},
        {N, "next", std::nullopt, refused(NOT_CONNECTED)},
        {N, "previous", std::nullopt, refused(NOT_CONNECTED)},
        {N, "back", std::nullopt, refused(NOT_CONNECTED)},
        {N, "forward", std::nullopt, refused(NOT_CONNECTED)},
        {N, "reload", std::nullopt, refused(NOT_CONNECTED)},
        {N, "home", std::nullopt, refused(NOT_CONNECTED)},
        {N, "close", "tab-0", did({"close_window quivra"})},
        // The bar's own close button works before the web system connects (nobody would answer a "quit").
        {N, "quit", std::nullopt, did({"close_window quivra"})},
        {N, "activate", "tab-0", did({"show tab-0", "focus tab-0"})},
        {N, "activate", std::nullopt, refused("Aba ausente")},
        {N, "activate", "workspace-z", refused("Aba não encontrada")},
        {N, "start", std::nullopt, refused("A janela já iniciou")},
        {N, "menu", std::nullopt, did({MENU_LINE})},
        {N, "minimize", std::nullopt, did({"minimize quivra"})},
        {N, "maximize", std::nullopt, did({"maximize quivra 1"})},
        {N, "maximize", std::nullopt, did({"maximize quivra 0"})},
        {N, "", std::nullopt, refused("Ação desconhecida")},
    };
    // The connected group runs first because its sync replaces the tab list; the disconnect below
    // returns control before the local cases.
    for (auto const connection : {C, N}) {
        // A fresh state per group: the connected group's syncs replace the tab list.
        if (connection == C)
            arrange(C);
        for (auto const& c : cases) {
            if (c.connection != connection)
                continue;
            SCOPED_TRACE(std::string(connection == C ? "connected " : "not connected ") + c.action + " " +
                         c.id.value_or("-"));
            EXPECT_EQ(bar_action(c.action, c.id), c.expected);
        }
        if (connection == C) {
            // The workspace page gives its tabs back: the not-connected group runs from here.
            auto const lease = workspace_state(*app).lease.load();
            ASSERT_EQ(success("workspace_disconnect", {{"lease", lease}}, "tab-0"), "null");
            // The recorded owner is cleared too, so the following group acts as a page that never
            // connected.
            workspace_state(*app).owner_view.lock()->reset();
        }
    }
}

// A command that runs tab or window logic posts it to the main thread as one step and waits for
// that step alone; the checks that need no view or window stay on the worker.
TEST_F(TabActionsTest, each_tab_or_window_command_is_one_round_trip_to_the_main_thread) {
    // steps is how many main-thread steps the host counts for one call. Zero marks checks that
    // need no view, such as the refused menu shortcut.
    struct Case {
        char const* command;
        json args;
        char const* label;
        std::size_t steps;
    };
    // The cases write lease 1 literally, relying on this being the fixture's first connection; the
    // check after the loop expects 2 at the end.
    auto const lease = [&] { return workspace_state(*app).lease.load(); };
    json const synced = {{"active", "workspace-a"},
                         {"tabs", json::array({{{"id", "workspace-a"}, {"title", "A"}, {"loading", false}}})}};
    for (auto const& c : std::vector<Case>{
             {"tabs_snapshot", json::object(), "quivra", 0},
             {"tabs_action", {{"action", "minimize"}}, "quivra", 1},
             {"tabs_action", {{"action", "maximize"}}, "quivra", 1},
             {"tabs_action", {{"action", "menu"}}, "quivra", 1},
             {"tabs_action", {{"action", "activate"}, {"id", "tab-0"}}, "quivra", 1},
             {"tab_shortcut", {{"action", "fullscreen"}}, "tab-0", 1},
             {"tab_shortcut", {{"action", "menu"}}, "tab-0", 0},
             {"tab_title", {{"title", "Início"}}, "tab-0", 1},
             {"desktop_ready", json::object(), "tab-0", 1},
             {"workspace_connect", json::object(), "tab-0", 0},
             {"workspace_sync", {{"lease", 1}, {"sequence", 1}, {"snapshot", synced}}, "tab-0", 1},
             {"tab_open_link", {{"url", "https://quivra.vrel.com.br/a"}}, "tab-0", 1},
             {"tabs_action", {{"action", "new"}}, "quivra", 1},
             {"workspace_error", {{"lease", 1}, {"message", "Aviso"}}, "tab-0", 1},
             {"workspace_disconnect", {{"lease", 1}}, "tab-0", 1},
             {"open_quivra", json::object(), "tab-0", 1},
             {"workspace_exit", json::object(), "tab-0", 1},
         }) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        auto const before = host.main_thread_steps();
        // Only that the command was taken is asserted, not that it succeeded.
        ASSERT_TRUE(call(c.command, c.args, c.label));
        EXPECT_EQ(host.main_thread_steps() - before, c.steps);
    }
    EXPECT_EQ(lease(), 2u) << "the web system connected and gave its list back";
}

// Both the disconnected and the connected state answer without an error.
TEST_F(TabActionsTest, update_starts_a_visible_update_check_and_answers_at_once) {
    // What the check finds later is the update flow's to tell; the action succeeds as it starts.
    EXPECT_EQ(bar_action("update").error, std::nullopt);
    arrange(Connection::Connected);
    EXPECT_EQ(bar_action("update").error, std::nullopt);
}

TEST_F(TabActionsTest, a_successful_answer_is_the_snapshot_after_the_action_with_confirm_close_null) {
    // Revision stays 0 because minimize changes no tab.
    EXPECT_EQ(success("tabs_action", {{"action", "minimize"}}, "quivra"),
              R"({"revision":0,"workspace_ready":false,"tabs":[{"id":"tab-0","title":"Quivra","loading":false,"generation":0}],)"
              R"("active":"tab-0","confirm_close":null})");
}

TEST_F(TabActionsTest, window_actions_report_their_own_failures) {
    struct Case {
        char const* action;
        char const* failing;
        char const* expected;
    };
    // Maximize first reads the "maximized" state and fullscreen reads "fullscreen_state", so a
    // failure of either the query or the change is reported. Each failure is switched off again so
    // the next case starts clean.
    for (auto const& c : std::vector<Case>{
             {"minimize", "minimize", "Não foi possível minimizar"},
             {"maximize", "maximized", "Janela indisponível"},
             {"maximize", "maximize", "Não foi possível maximizar"},
             {"fullscreen", "fullscreen_state", "Tela cheia indisponível"},
             {"fullscreen", "fullscreen", "Tela cheia indisponível"},
             {"menu", "menu", "Não foi possível abrir o menu"},
         }) {
        SCOPED_TRACE(c.failing);
        host.fail_operation(c.failing);
        EXPECT_EQ(bar_action(c.action), refused(c.expected));
        host.fail_operation(c.failing, false);
    }
}

TEST_F(TabActionsTest, a_local_action_needs_a_view_for_the_owner_or_the_active_tab) {
    // With no active tab and no owner there is no view to act for, so even update is refused.
    tabs_state(*app).tab_state.lock()->active = "";
    EXPECT_EQ(bar_action("update"), refused("Aba indisponível"));
    EXPECT_EQ(bar_action("minimize"), refused("Aba indisponível"));
    set_owner("tab-0"); // known even while not connected
    EXPECT_EQ(bar_action("minimize"), did({"minimize quivra"}));
}

TEST_F(TabActionsTest, shortcuts_are_a_short_list_for_the_owner_or_the_active_tab) {
    // A tab view that is neither the owner nor the active tab.
    tabs_state(*app).tab_state.lock()->active = "workspace-z";
    EXPECT_EQ(shortcut("fullscreen"), refused("Atalho não autorizado"));
    tabs_state(*app).tab_state.lock()->active = "tab-0";

    // The active tab, before the web system connects: the tab actions are not connected yet.
    EXPECT_EQ(shortcut("close"), refused(NOT_CONNECTED));
    EXPECT_EQ(shortcut("new"), refused(NOT_CONNECTED));
    EXPECT_EQ(shortcut("fullscreen"), did({"fullscreen quivra 1"}));

    arrange(Connection::Connected);
    // Only these seven are forwarded once connected; every other name, including ones the bar
    // accepts, is refused as a shortcut.
    for (auto const* action : {"new", "next", "previous", "back", "forward", "reload", "close"}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(shortcut(action), sent(R"({"action":")" + std::string(action) + R"(","id":null,"url":null})"));
    }
    for (auto const* action : {"home", "quit", "activate", "menu", "minimize", "maximize", "update", "start", "x"}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(shortcut(action), refused("Atalho não autorizado"));
    }
}

TEST_F(TabActionsTest, the_menu_offers_six_items_and_runs_the_chosen_one_as_a_task) {
    EXPECT_EQ(tab_menu_items(), (std::vector<MenuItem>{
                                    {"desktop-back", "Voltar", "Alt+Left"},
                                    {"desktop-forward", "Avançar", "Alt+Right"},
                                    {"desktop-reload", "Atualizar aba", "Ctrl+R"},
                                    {"desktop-home", "Início", ""},
                                    {"desktop-fullscreen", "Tela cheia", "F11"},
                                    {"desktop-update", "Verificar atualização…", ""},
                                }));
    AppEvents events{*app};
    // Chosen items run as tasks, so the results are polled with eventually.
    events.menu_item_chosen("desktop-fullscreen");
    ASSERT_TRUE(eventually([&] { return host.operations() == Lines{"fullscreen quivra 1"}; }));

    events.menu_item_chosen("fullscreen");
    events.menu_item_chosen("desktop-menu");
    events.menu_item_chosen("desktop-back");
    ASSERT_TRUE(eventually([&] { return host.messages().size() == 2; }));
    auto messages = host.messages();
    // Sorted by text because the tasks may finish in any order.
    std::ranges::sort(messages, {}, &ShownMessage::text);
    EXPECT_EQ(messages, (std::vector<ShownMessage>{{NOT_CONNECTED, MessageKind::Error},
                                                   {"Ação desconhecida", MessageKind::Error}}));
    // None of the three later choices reached the window.
    EXPECT_EQ(host.operations(), Lines{"fullscreen quivra 1"});
}

class WindowEventsTest : public TabActionsTest {
protected:
    // Constructed after the base fixture, so app already exists.
    AppEvents events{*app};
};

TEST_F(WindowEventsTest, closing_while_connected_sends_one_quit_per_request_until_the_web_system_exits) {
    // Before a connection there is nobody to ask, so the window closes at once.
    EXPECT_EQ(events.close_requested(), CloseDecision::Close);
    arrange(Connection::Connected);
    EXPECT_EQ(events.close_requested(), CloseDecision::Keep);
    EXPECT_EQ(events.close_requested(), CloseDecision::Keep);
    EXPECT_EQ(commands_sent(), (Lines{R"({"action":"quit","id":null,"url":null})", R"({"action":"quit","id":null,"url":null})"}));

    // With emission failing, the window is still kept, and an error message is shown instead of a
    // sent quit.
    host.fail_emissions_to("tab-0");
    EXPECT_EQ(events.close_requested(), CloseDecision::Keep);
    EXPECT_EQ(host.messages(), (std::vector<ShownMessage>{{"Não foi possível enviar a ação à Quivra", MessageKind::Error}}));

    EXPECT_EQ(success("workspace_exit", json::object(), "tab-0"), "null");
    // After workspace_exit, the next request closes.
    EXPECT_EQ(events.close_requested(), CloseDecision::Close);
}

using DesktopReadyTest = TabActionsTest;

TEST_F(DesktopReadyTest, the_first_ready_page_marks_the_application_ready_and_schedules_one_update_check) {
    tabs_state(*app).tab_state.lock()->tabs[0].loading = true;
    EXPECT_EQ(success("desktop_ready", json::object(), "tab-0"), "null");
    EXPECT_FALSE(snapshot_tabs(*app)->tabs[0].loading);
    // One emission publishes the cleared loading flag. The second call emits again, but the update
    // check stays a single scheduled flag.
    EXPECT_EQ(host.emitted().size(), 1u);
    EXPECT_TRUE(desktop_state(*app).ready);
    EXPECT_TRUE(desktop_state(*app).update_check_scheduled);
    EXPECT_EQ(success("desktop_ready", json::object(), "tab-0"), "null");
    EXPECT_EQ(host.emitted().size(), 2u);
}

TEST_F(DesktopReadyTest, the_workspace_page_is_ready_without_a_record_of_its_own) {
    arrange(Connection::Connected);
    auto const published = host.emitted().size();
    EXPECT_EQ(success("desktop_ready", json::object(), "tab-0"), "null");
    // The synced list no longer holds tab-0, so there is nothing to publish, yet the page still
    // marks the application ready.
    EXPECT_EQ(host.emitted().size(), published);
    EXPECT_TRUE(desktop_state(*app).ready);
}

TEST_F(DesktopReadyTest, a_caller_without_a_record_or_a_failed_publication_changes_no_flag) {
    tabs_state(*app).tab_state.lock()->tabs.clear();
    EXPECT_EQ(desktop_ready(*app, ViewId::Tab, NoArguments{}).error().text, "Aba não encontrada");
    add_tab_record("tab-0");
    host.fail_emissions_to("quivra");
    // The flags stay false because a failed publication refuses the call before they are set.
    EXPECT_EQ(rejection("desktop_ready", json::object(), "tab-0"), "Não foi possível atualizar as abas");
    EXPECT_FALSE(desktop_state(*app).ready);
    EXPECT_FALSE(desktop_state(*app).update_check_scheduled);
}

} // namespace
} // namespace vrel::test
