/*
 * Tests the workspace protocol between the web system's page in "tab-0" and the desktop. Connect
 * hands out a lease. A sync with the current lease and a larger sequence replaces the tab list.
 * Disconnect gives back the single desktop tab. Actions, warnings, exit and close confirmation
 * pass between the page and the desktop. The helpers build the page's JSON: a tab, a front with an
 * active id and tabs, and sync arguments. connected and the stored sequence only change on an
 * accepted sync. A connect resets them, and the lease only moves forward.
 */
#include "app_fixture.h"

#include "core/tab/workspace.h"

#include <string>
#include <vector>

namespace vrel::test {
namespace {

using nlohmann::json;

constexpr char NULL_JSON[] = "null";

// A tab record as the page sends it. Unlike the desktop's record, it has no generation.
json tab(std::string id, std::string title = "T", bool loading = false) {
    return json{{"id", std::move(id)}, {"title", std::move(title)}, {"loading", loading}};
}

json front(std::string active, std::vector<json> tabs) {
    return json{{"active", std::move(active)}, {"tabs", std::move(tabs)}};
}

// The sync command's arguments, with the snapshot nested under "snapshot".
json sync_args(std::uint64_t lease, std::uint64_t sequence, json snapshot) {
    return json{{"lease", lease}, {"sequence", sequence}, {"snapshot", std::move(snapshot)}};
}

class WorkspaceTest : public AppTest {
protected:
    // Every fixture puts "tab-0" on the web system's address. Workspace commands are only taken
    // from the tab view at that origin.
    WorkspaceTest() { host.set_view("tab-0", QUIVRA_URL); }

    // The connect answer is a bare number, which is read as the lease.
    std::uint64_t connect() { return std::stoull(success("workspace_connect", json::object(), "tab-0")); }
    std::string sync(std::uint64_t lease, std::uint64_t sequence, json snapshot) {
        auto answer = call("workspace_sync", sync_args(lease, sequence, std::move(snapshot)), "tab-0");
        // When the call gives no answer, "<not taken>" is returned so that a test can tell this
        // apart from a success and from a rejection.
        if (!answer)
            return "<not taken>";
        // A success is returned as its raw JSON, usually "null". A rejection is returned as its
        // decoded message text.
        return answer->success ? answer->json : json::parse(answer->json).get<std::string>();
    }
    std::string snapshot_text() { return success("tabs_snapshot", json::object(), "quivra"); }
    Workspace& workspace() { return workspace_state(*app); }
};

TEST_F(WorkspaceTest, each_connect_answers_a_new_lease_and_an_accepted_disconnect_uses_one_up) {
    EXPECT_EQ(connect(), 1u);
    EXPECT_EQ(connect(), 2u);
    EXPECT_EQ(success("workspace_disconnect", {{"lease", 2}}, "tab-0"), NULL_JSON);
    // Connects give 1 and 2. The accepted disconnect of lease 2 takes 3 for itself, so the next
    // connect answers 4.
    EXPECT_EQ(connect(), 4u);
    EXPECT_EQ(workspace_owner(*app), ViewId::Tab);
}

TEST_F(WorkspaceTest, a_sync_is_applied_only_with_the_current_lease_and_a_larger_sequence) {
    auto const lease = connect();
    auto const list = front("workspace-a", {tab("workspace-a", "A")});
    // After a connect the stored sequence is 0. Sequence 0 is not larger, so the sync is ignored
    // but still answers null, and nothing is emitted.
    EXPECT_EQ(sync(lease, 0, list), NULL_JSON);
    EXPECT_FALSE(workspace().connected);
    EXPECT_TRUE(host.emitted().empty());

    // Sequence 1 is larger and the lease is current, so the list is applied and published as
    // revision 1, with workspace_ready true.
    EXPECT_EQ(sync(lease, 1, list), NULL_JSON);
    EXPECT_TRUE(workspace().connected);
    EXPECT_EQ(snapshot_text(), R"({"revision":1,"workspace_ready":true,"tabs":[)"
                               R"({"id":"workspace-a","title":"A","loading":false,"generation":0}],"active":"workspace-a"})");

    // The same sequence again and a lower one change nothing, even with a list that is not valid.
    EXPECT_EQ(sync(lease, 1, front("workspace-b", {tab("workspace-b")})), NULL_JSON);
    EXPECT_EQ(sync(lease, 0, front("", {})), NULL_JSON);
    EXPECT_EQ(snapshot_tabs(*app)->active, "workspace-a");

    // A lease one below or one above the current one is rejected as replaced, even with a larger
    // sequence, and the revision stays 1.
    EXPECT_EQ(sync(lease - 1, 9, list), "Área de trabalho substituída");
    EXPECT_EQ(sync(lease + 1, 9, list), "Área de trabalho substituída");
    EXPECT_EQ(snapshot_tabs(*app)->revision, 1u);
}

TEST_F(WorkspaceTest, a_connect_takes_the_list_back_until_the_next_accepted_sync) {
    auto const first = connect();
    sync(first, 1, front("workspace-a", {tab("workspace-a")}));
    auto const second = connect();
    // A connect clears connected and takes a new lease, but it leaves the published list in place.
    EXPECT_FALSE(workspace().connected);
    EXPECT_TRUE(snapshot_tabs(*app)->workspace_ready) << "the tab list is not touched by a connect";
    // The first lease is no longer current, so its sync is rejected whatever its sequence.
    EXPECT_EQ(sync(first, 5, front("workspace-a", {tab("workspace-a")})), "Área de trabalho substituída");
    // The stored sequence restarts at 0 with the new lease.
    EXPECT_EQ(sync(second, 1, front("workspace-b", {tab("workspace-b")})), NULL_JSON);
    EXPECT_EQ(snapshot_tabs(*app)->active, "workspace-b");
}

TEST_F(WorkspaceTest, a_synced_list_is_validated_before_anything_changes) {
    // "workspace-" is 10 bytes, so 54 more make an id of exactly 64 bytes. The 65-byte case adds
    // one more.
    std::string const id64 = "workspace-" + std::string(54, 'x');
    // Each "ã" is one character but two bytes, so the limit is counted in characters: 160 pass and
    // 161 do not.
    std::string const title160 = [] {
        std::string text;
        for (int i = 0; i < 160; ++i)
            text += "ã";
        return text;
    }();
    // A long list whose ids are all different but for the last, which repeats the first.
    auto const long_list = [](bool repeat_at_the_end) {
        std::vector<json> tabs;
        for (int i = 0; i < 20000; ++i)
            tabs.push_back(tab("workspace-" + std::to_string(i)));
        if (repeat_at_the_end)
            tabs.back() = tab("workspace-0");
        return front("workspace-1", std::move(tabs));
    };
    struct Case {
        char const* what;
        json snapshot;
        // An empty expected text means the sync is applied and answers null.
        std::string expected; // "" when applied
    };
    auto const cases = std::vector<Case>{
        {"empty list", front("", {}), "Seleção de aba inválida"},
        {"empty list with an active id", front("workspace-a", {}), "Seleção de aba inválida"},
        {"prefix alone", front("workspace-", {tab("workspace-")}), "Estado das abas inválido"},
        {"prefix and one letter", front("workspace-a", {tab("workspace-a")}), ""},
        {"64 bytes", front(id64, {tab(id64)}), ""},
        {"65 bytes", front(id64 + "x", {tab(id64 + "x")}), "Estado das abas inválido"},
        {"underscore", front("workspace-a_b", {tab("workspace-a_b")}), "Estado das abas inválido"},
        {"non-ASCII letter", front("workspace-ç", {tab("workspace-ç")}), "Estado das abas inválido"},
        {"capital prefix", front("Workspace-a", {tab("Workspace-a")}), "Estado das abas inválido"},
        {"repeated id", front("workspace-a", {tab("workspace-a"), tab("workspace-a")}), "Estado das abas inválido"},
        {"repeated id, not next to each other", front("workspace-a", {tab("workspace-a"), tab("workspace-b"), tab("workspace-a")}),
         "Estado das abas inválido"},
        {"20000 different ids", long_list(false), ""},
        {"20000 ids, the last one repeating the first", long_list(true), "Estado das abas inválido"},
        {"160 wide characters", front("workspace-a", {tab("workspace-a", title160)}), ""},
        {"161 characters", front("workspace-a", {tab("workspace-a", title160 + "x")}), "Estado das abas inválido"},
        {"empty title", front("workspace-a", {tab("workspace-a", "")}), ""},
        {"active not among the tabs", front("workspace-z", {tab("workspace-a")}), "Seleção de aba inválida"},
        {"empty active, every tab loading",
         front("", {tab("workspace-a", "A", true), tab("workspace-b", "B", true)}), ""},
        {"empty active, one tab loaded",
         front("", {tab("workspace-a", "A", true), tab("workspace-b", "B", false)}), "Seleção de aba inválida"},
        {"a bad id comes before a bad selection", front("workspace-z", {tab("bad")}), "Estado das abas inválido"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case connects again, so each starts from a fresh lease, a sequence of 0 and
        // connected false.
        auto const lease = connect();
        auto const revision = snapshot_tabs(*app)->revision;
        auto const answer = sync(lease, 1, c.snapshot);
        EXPECT_EQ(answer, c.expected.empty() ? NULL_JSON : c.expected);
        EXPECT_EQ(workspace().connected.load(), c.expected.empty());
        // An accepted sync raises the revision by exactly one. A rejected one changes nothing,
        // which shows that validation happens before anything is stored.
        EXPECT_EQ(snapshot_tabs(*app)->revision, revision + (c.expected.empty() ? 1 : 0));
    }
}

TEST_F(WorkspaceTest, the_workspace_page_gets_the_focus_only_when_the_active_tab_changes) {
    auto const lease = connect();
    sync(lease, 1, front("workspace-a", {tab("workspace-a"), tab("workspace-b")}));
    // The first accepted sync sets the active tab and focuses the page's view "tab-0" once.
    EXPECT_EQ(host.focused(), std::vector<std::string>{"tab-0"});
    sync(lease, 2, front("workspace-a", {tab("workspace-a"), tab("workspace-b")}));
    sync(lease, 3, front("", {tab("workspace-a", "A", true)}));
    // Neither the same active id again nor an empty active id brings another focus.
    EXPECT_EQ(host.focused().size(), 1u);

    host.fail_operation("focus");
    // The failed focus is reported after the list, the active id and sequence 4 have been stored,
    // and connected stays true.
    EXPECT_EQ(sync(lease, 4, front("workspace-b", {tab("workspace-b")})), "Não foi possível focar a aba");
    EXPECT_EQ(snapshot_tabs(*app)->active, "workspace-b");
    EXPECT_TRUE(workspace().connected);
    // Sequence 4 is no longer larger, so this sync is ignored and its list is not applied.
    EXPECT_EQ(sync(lease, 4, front("workspace-c", {tab("workspace-c")})), NULL_JSON) << "sequence 4 was stored";
}

TEST_F(WorkspaceTest, a_list_that_cannot_be_published_leaves_the_sequence_so_the_page_can_send_it_again) {
    auto const lease = connect();
    host.fail_emissions_to("quivra");
    // The publication fails, but the page stays connected and the stored sequence is not raised.
    EXPECT_EQ(sync(lease, 1, front("workspace-a", {tab("workspace-a")})), "Não foi possível atualizar as abas");
    EXPECT_TRUE(workspace().connected);
    host.fail_emissions_to("quivra", false);
    // Because the sequence was not stored, resending sequence 1 is applied. The earlier failed
    // emission was not recorded, so there is only one event.
    EXPECT_EQ(sync(lease, 1, front("workspace-a", {tab("workspace-a")})), NULL_JSON);
    EXPECT_EQ(host.emitted().size(), 1u);
}

TEST_F(WorkspaceTest, an_accepted_disconnect_gives_the_desktop_its_single_tab_back) {
    auto const lease = connect();
    sync(lease, 1, front("workspace-a", {tab("workspace-a"), tab("workspace-b")}));
    // A disconnect with an older lease answers null but changes nothing.
    EXPECT_EQ(success("workspace_disconnect", {{"lease", lease - 1}}, "tab-0"), NULL_JSON);
    EXPECT_TRUE(workspace().connected) << "an old lease changes nothing";

    EXPECT_EQ(success("workspace_disconnect", {{"lease", lease}}, "tab-0"), NULL_JSON);
    EXPECT_FALSE(workspace().connected);
    // The accepted disconnect takes a lease for itself, so lease + 1 is now current. A sync with
    // the lease that was just disconnected is then rejected.
    EXPECT_EQ(workspace().lease, lease + 1);
    // The list goes back to the single "tab-0" record titled "Quivra" at generation 0, published
    // as revision 2, with workspace_ready false.
    EXPECT_EQ(snapshot_text(), R"({"revision":2,"workspace_ready":false,"tabs":[)"
                               R"({"id":"tab-0","title":"Quivra","loading":false,"generation":0}],"active":"tab-0"})");
    EXPECT_EQ(workspace_owner(*app), ViewId::Tab);
}

TEST_F(WorkspaceTest, before_any_connect_lease_0_is_current_but_no_owner_receives_actions) {
    // Before any connect, the lease is 0 and the stored sequence is 0, so lease 0 with sequence 1
    // is accepted.
    EXPECT_EQ(sync(0, 1, front("workspace-a", {tab("workspace-a")})), NULL_JSON);
    EXPECT_TRUE(workspace().connected);
    // The list is accepted, but actions still need an owner set by a connect, so they are refused.
    EXPECT_EQ(send_workspace_action(*app, "new").error().text, "Área de trabalho indisponível");
}

TEST_F(WorkspaceTest, an_action_for_the_page_is_sent_to_the_owner_only_while_connected) {
    // Without a connected workspace the action is refused with the message shown to the person.
    EXPECT_EQ(send_workspace_action(*app, "new").error().text,
              "A Quivra web precisa estar atualizada e conectada para abrir abas compartilhadas.");
    auto const lease = connect();
    sync(lease, 1, front("workspace-a", {tab("workspace-a")}));
    host.clear_operations();
    auto const before = host.emitted().size();
    ASSERT_TRUE(send_workspace_action(*app, "new"));
    ASSERT_TRUE(send_workspace_action(*app, "close", "workspace-a"));
    // Quotes in the URL are escaped in the payload. The id and url keys are always present, as
    // null when not given.
    ASSERT_TRUE(send_workspace_action(*app, "new", std::nullopt, "https://quivra.vrel.com.br/x?y=\"z\""));
    auto const emitted = host.emitted();
    ASSERT_EQ(emitted.size(), before + 3);
    // Actions are emitted to the owner view "tab-0" as "desktop-workspace-command", not to the tab
    // bar.
    EXPECT_EQ(emitted[before], (EmittedEvent{"tab-0", "desktop-workspace-command", R"({"action":"new","id":null,"url":null})"}));
    EXPECT_EQ(emitted[before + 1].payload_json, R"({"action":"close","id":"workspace-a","url":null})");
    EXPECT_EQ(emitted[before + 2].payload_json, R"({"action":"new","id":null,"url":"https://quivra.vrel.com.br/x?y=\"z\""})");

    host.fail_emissions_to("tab-0");
    EXPECT_EQ(send_workspace_action(*app, "new").error().text, "Não foi possível enviar a ação à Quivra");
}

TEST_F(WorkspaceTest, a_warning_of_the_current_lease_reaches_the_tab_bar_cut_to_500_characters) {
    auto const lease = connect();
    std::string long_text;
    // Each "é" is two bytes, so 600 of them make 1200 bytes. Cutting at 500 characters keeps the
    // first 1000 bytes and never splits a character.
    for (int i = 0; i < 600; ++i)
        long_text += "é";
    EXPECT_EQ(success("workspace_error", {{"message", long_text}, {"lease", lease}}, "tab-0"), NULL_JSON);
    auto const emitted = host.emitted();
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted[0].label, "quivra");
    EXPECT_EQ(emitted[0].event, "desktop-workspace-error");
    EXPECT_EQ(json::parse(emitted[0].payload_json).get<std::string>(), long_text.substr(0, 1000));

    // A warning from an older lease is answered with null but is not passed on.
    EXPECT_EQ(success("workspace_error", {{"message", "x"}, {"lease", lease - 1}}, "tab-0"), NULL_JSON);
    EXPECT_EQ(host.emitted().size(), 1u);
    host.fail_emissions_to("quivra");
    // If the warning cannot be emitted to the tab bar, the command is rejected.
    EXPECT_EQ(rejection("workspace_error", {{"message", "x"}, {"lease", lease}}, "tab-0"), "Aviso indisponível");
}

TEST_F(WorkspaceTest, exit_lets_the_close_through_even_when_the_window_cannot_be_asked) {
    EXPECT_EQ(success("workspace_exit", json::object(), "tab-0"), NULL_JSON);
    EXPECT_TRUE(workspace().exit);
    // The exit flag is set and the window is asked to close through the tab bar's "quivra" view.
    EXPECT_EQ(host.operations(), std::vector<std::string>{"close_window quivra"});

    host.fail_operation("close_window");
    // A failed close is reported, but the exit flag is already set.
    EXPECT_EQ(rejection("workspace_exit", json::object(), "tab-0"), "Não foi possível fechar a janela");
    host.remove_view("quivra");
    workspace().exit = false;
    // With the window's view gone the close cannot be asked for, yet the flag is set again before
    // the rejection. A later close is let through.
    EXPECT_EQ(rejection("workspace_exit", json::object(), "tab-0"), "Janela indisponível");
    EXPECT_TRUE(workspace().exit);
}

TEST_F(WorkspaceTest, confirm_close_asks_the_person_and_answers_their_choice) {
    for (bool const choice : {true, false}) {
        // The fixture's host answers the question with the chosen value. The command answers that
        // choice as JSON true or false.
        host.set_question_answer(choice);
        EXPECT_EQ(success("workspace_confirm_close", json::object(), "tab-0"), choice ? "true" : "false");
    }
    auto const questions = host.questions();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].title, "Fechar aba");
    EXPECT_EQ(questions[0].text, "Há alterações em andamento. Fechar e descartar essas alterações?");
    EXPECT_EQ(questions[0].accept_label, "Descartar e fechar");
    EXPECT_EQ(questions[0].cancel_label, "Continuar editando");
    // The question is shown with the information kind, not as a warning or error.
    EXPECT_EQ(questions[0].kind, MessageKind::Information);
}

TEST_F(WorkspaceTest, workspace_commands_come_only_from_the_tab_view_at_the_web_systems_origin) {
    // "tab-0" is moved to the local recovery page, so its origin no longer matches the web system.
    host.set_view("tab-0", "vrel://localhost/recovery.html");
    for (auto const& [command, args] : std::vector<std::pair<std::string, json>>{
             {"workspace_connect", json::object()},
             {"workspace_disconnect", {{"lease", 0}}},
             {"workspace_exit", json::object()},
         }) {
        SCOPED_TRACE(command);
        EXPECT_EQ(rejection(command, args, "tab-0"), "Origem da área de trabalho não autorizada");
        // The tab bar's view is refused as well, even though it belongs to the program.
        EXPECT_EQ(rejection(command, args, "quivra"), "Origem da área de trabalho não autorizada");
    }
    // The refused commands left the lease at 0 and the exit flag unset.
    EXPECT_EQ(workspace().lease, 0u);
    EXPECT_FALSE(workspace().exit);
}

} // namespace
} // namespace vrel::test
