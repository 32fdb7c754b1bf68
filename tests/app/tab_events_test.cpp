/*
 * Tests how the app's event handler treats events that the shell reports for the tab view and the
 * tab bar view. Covered events are navigation decisions, new-window requests, title and load
 * changes, and web-process crashes. It also tests the tab commands that the tab's page sends. Each
 * test starts from the fixture's single tab "tab-0", which shows the web system's address and has
 * its own record. Tests that need the web system's page to own the tab list call
 * connect_workspace_page first. Effects are checked through the fake host's operations, emitted
 * events and dialogs, and through snapshots of the tab state.
 */
#include "app_fixture.h"

#include "core/app/app_events.h"
#include "core/ground/lock_order_check.h"
#include "core/tab/tab_view.h"
#include "core/tab/workspace.h"

#include <string>
#include <thread>
#include <vector>

namespace vrel::test {
namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

// The rejection text and the error dialog text used whenever no page holds a workspace lease, both
// for tab_open_link and for new windows.
constexpr char NOT_CONNECTED[] = "A Quivra web precisa estar atualizada e conectada para abrir abas compartilhadas.";
// The top frame's own navigation, as the view reports a document about to replace the shown one.
constexpr NavigationSource TOP_FRAME{.top_frame = true};

// Fixture for every test below. Its constructor leaves the tab showing the web system's address
// with a record of its own. Tests then drive AppEvents directly or send commands through the base
// fixture's call helpers.
class TabEventsTest : public AppTest {
protected:
    TabEventsTest() {
        host.set_view("tab-0", QUIVRA_URL);
        add_tab_record("tab-0");
    }

    // The web system's page in "tab-0" connects and syncs a list of its own.
    std::uint64_t connect_workspace_page() {
        // The connect answer is the lease number as JSON text, so stoull turns it into the number
        // the sync must quote.
        auto const lease = std::stoull(success("workspace_connect", json::object(), "tab-0"));
        json const snapshot = {{"active", "workspace-a"},
                               {"tabs", json::array({{{"id", "workspace-a"}, {"title", "A"}, {"loading", false}}})}};
        // Sequence 1 is the page's first sync under this lease. A null answer means the snapshot
        // was taken, and it publishes one revision of the tab list.
        EXPECT_EQ(success("workspace_sync", {{"lease", lease}, {"sequence", 1}, {"snapshot", snapshot}}, "tab-0"), "null");
        return lease;
    }

    // Each entry is the receiving view's label, a space and the raw JSON payload. Comparing that
    // text catches both the wrong target and the wrong payload.
    std::vector<std::string> workspace_commands() {
        std::vector<std::string> payloads;
        for (auto const& event : host.emitted())
            if (event.event == "desktop-workspace-command")
                payloads.push_back(event.label + " " + event.payload_json);
        return payloads;
    }

    Workspace& workspace() { return workspace_state(*app); }

    // Built from the base fixture's app during member initialisation, so every test talks to the
    // same app state that the helpers inspect.
    AppEvents events{*app};
};

// Each case records two things: whether the tab may show the address, and whether the address was
// handed to the system as a single "open" operation. Refused addresses with no handler, such as
// about:, data:, javascript:, file: and foreign blobs, are dropped silently.
TEST_F(TabEventsTest, the_tab_loads_only_the_recovery_page_and_the_web_systems_origin) {
    struct Case {
        char const* url;
        NavigationDecision decision;
        bool handed_to_the_system;
    };
    auto const allow = NavigationDecision::Allow;
    auto const refuse = NavigationDecision::Refuse;
    for (auto const& c : std::vector<Case>{
             {"vrel://localhost/recovery.html?recovery=1", allow, false},
             {"vrel://localhost/recovery.html", allow, false},
             {"vrel://localhost/recovery.html#detalhe", allow, false},
             {"vrel://localhost:9/recovery.html", allow, false},
             // The program's other local pages are not the tab's: the tab bar's page loaded in the
             // tab would be a second bar whose calls are all refused, with the web system gone.
             {"vrel://localhost/index.html", refuse, false},
             {"vrel://localhost/", refuse, false},
             {"vrel://localhost/index.html?recovery=1", refuse, false},
             {"vrel://localhost/assets/recovery.html", refuse, false},
             {"vrel://localhost/recovery.html/", refuse, false},
             {"vrel://localhost/Recovery.html", refuse, false},
             {"vrel://elsewhere/recovery.html", refuse, false},
             {"https://quivra.vrel.com.br/app/inicio", allow, false},
             {"https://quivra.vrel.com.br:443/x", allow, false},
             {"blob:https://quivra.vrel.com.br/0b7c-11", allow, false},
             {"http://quivra.vrel.com.br/app", refuse, true},
             {"https://example.com/page", refuse, true},
             {"mailto:contato@example.com", refuse, true},
             {"tel:+551130000000", refuse, true},
             {"about:blank", refuse, false},
             {"data:text/html,<p>x</p>", refuse, false},
             {"javascript:alert(1)", refuse, false},
             {"file:///etc/passwd", refuse, false},
             {"blob:https://example.com/1", refuse, false},
             // Local forms this program never serves: some other program's page on a local port,
             // an ordinary address like any other.
             {"http://vrel.localhost:8000/", refuse, true},
             {"https://vrel.localhost/recovery.html?recovery=1", refuse, true},
             {"http://vrel.localhost/", refuse, true},
         }) {
        SCOPED_TRACE(c.url);
        // Operations are cleared per case so that each expectation sees only the "open" caused by
        // this address.
        host.clear_operations();
        EXPECT_EQ(events.navigation_requested(ViewId::Tab, c.url, TOP_FRAME), c.decision);
        EXPECT_EQ(host.operations(), c.handed_to_the_system ? Lines{std::string("open ") + c.url} : Lines{});
    }
    // No case, allowed or refused, raises a dialog.
    EXPECT_TRUE(host.messages().empty());
}

TEST_F(TabEventsTest, a_link_the_system_cannot_open_is_reported_in_a_dialog) {
    // Every system open fails from here on. This lets both paths that hand a link to the system
    // show their own error.
    host.set_open_result(fail("no handler"));
    EXPECT_EQ(events.navigation_requested(ViewId::Tab, "https://example.com/", TOP_FRAME), NavigationDecision::Refuse);
    events.new_window_requested(ViewId::Tab, "https://example.com/");
    // The navigation path and the new-window path report the failure with different texts, in that
    // order.
    EXPECT_EQ(host.messages(), (std::vector<ShownMessage>{
                                   {"Não foi possível abrir o link no navegador.", MessageKind::Error},
                                   {"Não foi possível abrir o link.", MessageKind::Error},
                               }));
}

// The tab bar may load the program's local index page but not the web system. The "vrel.localhost"
// forms are refused there too.
TEST_F(TabEventsTest, the_tab_bar_keeps_its_own_local_navigation_rule) {
    EXPECT_EQ(events.navigation_requested(ViewId::TabBar, "vrel://localhost/index.html", TOP_FRAME),
              NavigationDecision::Allow);
    EXPECT_EQ(events.navigation_requested(ViewId::TabBar, QUIVRA_URL, TOP_FRAME), NavigationDecision::Refuse);
    for (auto url : {"http://vrel.localhost/index.html", "https://vrel.localhost/index.html",
                     "http://vrel.localhost:8000/"})
        EXPECT_EQ(events.navigation_requested(ViewId::TabBar, url, TOP_FRAME), NavigationDecision::Refuse) << url;
    // None of the tab bar's refusals is handed to the system, unlike the tab's refusals of outside
    // addresses.
    EXPECT_TRUE(host.operations().empty());
}

TEST_F(TabEventsTest, only_the_top_frame_or_a_persons_click_hands_an_address_to_the_system) {
    struct Case {
        NavigationSource source;
        bool handed_to_the_system;
    };
    // Every address here is refused in the tab. The cases differ only in whether the system is
    // asked to open it.
    for (auto const* url : {"mailto:contato@example.com", "tel:+551130000000", "https://example.com/page"}) {
        for (auto const& c : std::vector<Case>{
                 {{.top_frame = true, .user_gesture = false}, true},
                 {{.top_frame = true, .user_gesture = true}, true},
                 // Some frame, maybe of another site, on a person's click or key.
                 {{.top_frame = false, .user_gesture = true}, true},
                 // Some frame sending itself there from a script or a timer.
                 {{.top_frame = false, .user_gesture = false}, false},
             }) {
            SCOPED_TRACE(std::string(url) + (c.source.top_frame ? " top frame" : " any frame") +
                         (c.source.user_gesture ? ", gesture" : ""));
            host.clear_operations();
            // The decision is Refuse in all four cases. Only the "open" operation depends on the
            // frame and the gesture.
            EXPECT_EQ(events.navigation_requested(ViewId::Tab, url, c.source), NavigationDecision::Refuse);
            EXPECT_EQ(host.operations(), c.handed_to_the_system ? Lines{std::string("open ") + url} : Lines{});
        }
    }
    // What the tab shows is the same whoever asks.
    EXPECT_EQ(events.navigation_requested(ViewId::Tab, "https://quivra.vrel.com.br/app", NavigationSource{}),
              NavigationDecision::Allow);
    EXPECT_EQ(events.navigation_requested(ViewId::Tab, "vrel://localhost/recovery.html", NavigationSource{}),
              NavigationDecision::Allow);
    EXPECT_TRUE(host.messages().empty());
}

TEST_F(TabEventsTest, a_new_window_of_the_web_system_becomes_one_of_its_tabs_and_never_a_window) {
    connect_workspace_page();
    host.clear_operations();
    // New windows are forwarded asynchronously as "new" commands, with a null id, to the page that
    // holds the lease.
    events.new_window_requested(ViewId::Tab, "https://quivra.vrel.com.br/relatorio?id=3");
    events.new_window_requested(ViewId::Tab, "blob:https://quivra.vrel.com.br/77aa");
    // The two commands may arrive in either order. The test waits for both and then sorts them
    // before comparing.
    ASSERT_TRUE(eventually([&] { return workspace_commands().size() == 2; }));
    auto commands = workspace_commands();
    std::ranges::sort(commands);
    EXPECT_EQ(commands, (Lines{
                            R"(tab-0 {"action":"new","id":null,"url":"blob:https://quivra.vrel.com.br/77aa"})",
                            R"(tab-0 {"action":"new","id":null,"url":"https://quivra.vrel.com.br/relatorio?id=3"})",
                        }));
    // Plain http on the web system's host goes to the system browser. The mailto request is not
    // opened at all, as the single operation shows.
    events.new_window_requested(ViewId::Tab, "http://quivra.vrel.com.br/x");
    events.new_window_requested(ViewId::Tab, "mailto:a@example.com");
    EXPECT_EQ(host.operations(), Lines{"open http://quivra.vrel.com.br/x"});
    // No extra view is ever created for a new window.
    EXPECT_TRUE(host.created_views().empty());
}

TEST_F(TabEventsTest, a_new_window_without_a_connected_web_system_shows_why_in_a_dialog) {
    // The dialog comes asynchronously, because of the eventually wait below.
    events.new_window_requested(ViewId::Tab, "https://quivra.vrel.com.br/x");
    ASSERT_TRUE(eventually([&] { return !host.messages().empty(); }));
    EXPECT_EQ(host.messages(), (std::vector<ShownMessage>{{NOT_CONNECTED, MessageKind::Error}}));
}

TEST_F(TabEventsTest, a_document_title_becomes_the_tabs_title_up_to_160_characters) {
    std::string title;
    // Each "ç" takes two bytes in UTF-8, so 200 of them make 400 bytes.
    for (int i = 0; i < 200; ++i)
        title += "ç";
    events.title_changed(ViewId::Tab, title);
    // The cap counts characters, not bytes. 160 characters of "ç" are the first 320 bytes, so the
    // cut never splits a character.
    EXPECT_EQ(snapshot_tabs(*app)->tabs[0].title, title.substr(0, 320));
    // One title change publishes exactly one emitted event.
    EXPECT_EQ(host.emitted().size(), 1u);

    events.title_changed(ViewId::Tab, "Vrel Quivra");
    EXPECT_EQ(snapshot_tabs(*app)->tabs[0].title, "Vrel Quivra");

    // While the workspace page holds the list, its document titles change nothing: its tabs'
    // titles come with its syncs.
    connect_workspace_page();
    auto const before = snapshot_tabs(*app);
    auto const emitted = host.emitted().size();
    events.title_changed(ViewId::Tab, "Outro");
    // With a lease held, a title change publishes nothing and leaves the snapshot equal to the
    // earlier one.
    EXPECT_EQ(snapshot_tabs(*app), before) << "the owner's titles come with its syncs";
    EXPECT_EQ(host.emitted().size(), emitted);
}

TEST_F(TabEventsTest, only_the_recovery_pages_failure_form_and_blob_pages_clear_the_loading_flag) {
    struct Case {
        char const* url;
        LoadEvent event;
        bool cleared;
    };
    // The loading flag clears only on Finished. The query must carry recovery=1, anywhere among
    // its parameters, on the exact local recovery page. The other way is a blob page of the web
    // system. A recovery=1 in the fragment or on another host does not count.
    for (auto const& c : std::vector<Case>{
             {"vrel://localhost/recovery.html?recovery=1", LoadEvent::Finished, true},
             {"vrel://localhost/recovery.html?x=1&recovery=1", LoadEvent::Finished, true},
             {"vrel://localhost/recovery.html?recovery=1", LoadEvent::Started, false},
             {"vrel://localhost/recovery.html", LoadEvent::Finished, false},
             {"vrel://localhost/recovery.html#recovery=1", LoadEvent::Finished, false},
             {"blob:https://quivra.vrel.com.br/1", LoadEvent::Finished, true},
             {"https://quivra.vrel.com.br/app", LoadEvent::Finished, false},
             {"https://example.com/?recovery=1", LoadEvent::Finished, false},
             {"http://vrel.localhost/recovery.html?recovery=1", LoadEvent::Finished, false},
         }) {
        SCOPED_TRACE(c.url);
        {
            // The guard lives only in this block, so the lock is released before load_changed
            // takes the tab state itself.
            auto state = tabs_state(*app).tab_state.lock();
            state->tabs[0].loading = true;
        }
        // Every case first forces loading to true, so the check below sees only this event's
        // effect.
        events.load_changed(ViewId::Tab, c.event, c.url, 1);
        EXPECT_EQ(snapshot_tabs(*app)->tabs[0].loading, !c.cleared);
    }
}

TEST_F(TabEventsTest, tab_title_stores_the_first_160_characters_for_the_callers_record) {
    std::string title(170, 'x');
    // 170 characters are cut to the first 160 for the calling view's record.
    EXPECT_EQ(success("tab_title", {{"title", title}}, "tab-0"), "null");
    EXPECT_EQ(snapshot_tabs(*app)->tabs[0].title, std::string(160, 'x'));
    // Once emitting fails, the command reports that the tabs could not be updated, instead of
    // succeeding silently.
    host.fail_emissions_to("quivra");
    EXPECT_EQ(rejection("tab_title", {{"title", "y"}}, "tab-0"), "Não foi possível atualizar as abas");
}

TEST_F(TabEventsTest, tab_open_link_opens_only_https_addresses_of_the_web_system_as_its_tabs) {
    // Before any connect, the link is rejected with the not-connected text rather than checked.
    EXPECT_EQ(rejection("tab_open_link", {{"url", "https://quivra.vrel.com.br/a"}}, "tab-0"), NOT_CONNECTED);
    connect_workspace_page();
    struct Case {
        std::string url;
        std::string expected; // the url sent, or the rejection
        bool sent;
    };
    using namespace std::string_literals;
    // Accepted addresses are sent in their normalised form. The host is lower-cased, the default
    // port 443 is dropped, and an empty path becomes "/". "Endereço inválido" marks text that does
    // not parse as an address. "Endereço não autorizado" marks a parsed address outside https on
    // the web system's host and default port.
    for (auto const& c : std::vector<Case>{
             {"https://quivra.vrel.com.br/a?b=1#c", "https://quivra.vrel.com.br/a?b=1#c", true},
             {"https://QUIVRA.vrel.com.br:443", "https://quivra.vrel.com.br/", true},
             {"pagina/relativa", "Endereço inválido", false},
             {"", "Endereço inválido", false},
             {"https://example.com/", "Endereço não autorizado", false},
             {"http://quivra.vrel.com.br/a", "Endereço não autorizado", false},
             {"blob:https://quivra.vrel.com.br/1", "Endereço não autorizado", false},
             {"https://quivra.vrel.com.br:8443/a", "Endereço não autorizado", false},
             // No URL can be written for these: dot segments leave "//" at the start of a path
             // without a host.
             {"https:/.//x", "Endereço inválido", false},
             {"https:%2e///x", "Endereço inválido", false},
             {"http:/..//x", "Endereço inválido", false},
             {"https:..///x", "Endereço inválido", false},
             {"a:/..//b", "Endereço inválido", false},
             // An address holding a NUL is no address, whatever comes before it.
             {"https://quivra.vrel.com.br\0@evil.com"s, "Endereço inválido", false},
             {"https://quivra.vrel.com.br/a\0"s, "Endereço inválido", false},
         }) {
        SCOPED_TRACE(c.url);
        auto const before = workspace_commands().size();
        auto answer = call("tab_open_link", {{"url", c.url}}, "tab-0");
        // The call must always answer. A missing answer would make the checks on its fields
        // meaningless.
        ASSERT_TRUE(answer);
        if (c.sent) {
            EXPECT_TRUE(answer->success);
            // An accepted link adds exactly one command. It is compared against the helper's JSON
            // for a "new" command with no id.
            ASSERT_EQ(workspace_commands().size(), before + 1);
            EXPECT_EQ(workspace_commands().back(), "tab-0 " + workspace_command_json("new", std::nullopt, c.expected));
        } else {
            EXPECT_EQ(answer->json, json_text(c.expected));
            // A rejected link sends no command at all.
            EXPECT_EQ(workspace_commands().size(), before);
        }
    }
}

// The mends: a workspace page that is gone can no longer hold the window or the tab list.

TEST_F(TabEventsTest, when_the_owners_view_leaves_the_web_system_the_lease_ends_and_the_window_can_close) {
    auto const lease = connect_workspace_page();
    // While the lease holds, closing is kept, and the request goes to the page as a command. The
    // count checked later shows that it was forwarded once.
    EXPECT_EQ(events.close_requested(), CloseDecision::Keep);

    // Two commits arrive. The second moves the owner's view to the recovery page.
    events.load_changed(ViewId::Tab, LoadEvent::Committed, "https://quivra.vrel.com.br/outra", 7);
    events.load_changed(ViewId::Tab, LoadEvent::Committed, "vrel://localhost/recovery.html?recovery=1", 8);
    ASSERT_TRUE(eventually([&] { return snapshot_tabs(*app)->revision == 2; })) << "the sync published 1, the end of the lease 2";
    // Ending the lease advances the counter by one, so the page's old lease number can no longer
    // sync.
    EXPECT_EQ(workspace().lease, lease + 1);
    // The list returns to the single record the desktop keeps for the tab, no longer loading, with
    // generation 0.
    EXPECT_EQ(snapshot_tabs(*app)->tabs, (std::vector<TabRecord>{{"tab-0", "Quivra", false, 0}}));
    EXPECT_FALSE(snapshot_tabs(*app)->workspace_ready);
    // Without a lease, the same close request is allowed to close the window.
    EXPECT_EQ(events.close_requested(), CloseDecision::Close);
    EXPECT_EQ(workspace_commands().size(), 1u) << "only the first close was forwarded";

    // The recovery page may now send the tab back to the web system.
    host.set_view("tab-0", "vrel://localhost/recovery.html?recovery=1");
    // The recovery page's request to go back to the web system now succeeds.
    EXPECT_EQ(success("open_quivra", json::object(), "tab-0"), "null");
}

TEST_F(TabEventsTest, when_the_owners_web_process_ends_the_lease_ends_and_the_tab_shows_the_recovery_page) {
    auto const lease = connect_workspace_page();
    host.clear_operations();
    // A crash of the owner's process sends the tab to the recovery page with recovery=1 and ends
    // the lease.
    events.web_process_ended(ViewId::Tab);
    EXPECT_EQ(host.operations(), Lines{"navigate tab-0 vrel://localhost/recovery.html?recovery=1"});
    ASSERT_TRUE(eventually([&] { return snapshot_tabs(*app)->revision == 2; })) << "the sync published 1, the end of the lease 2";
    EXPECT_EQ(workspace().lease, lease + 1);

    // The recovery page's own commit finds the list already given back: nothing more changes.
    auto const revision = snapshot_tabs(*app)->revision;
    events.load_changed(ViewId::Tab, LoadEvent::Committed, "vrel://localhost/recovery.html?recovery=1", 9);
    events.load_changed(ViewId::Tab, LoadEvent::Finished, "vrel://localhost/recovery.html?recovery=1", 9);
    // The commit changes nothing. The single further revision comes from the Finished event, which
    // clears the loading flag as in the loading-flag test.
    ASSERT_TRUE(eventually([&] { return snapshot_tabs(*app)->revision == revision + 1; }));
    EXPECT_EQ(workspace().lease, lease + 1);
}

TEST_F(TabEventsTest, a_crashed_tab_before_any_connect_shows_the_recovery_page_and_stops_loading) {
    {
        auto state = tabs_state(*app).tab_state.lock();
        // Loading is forced on so the test can show that the recovery page's Finished clears it
        // even with no lease.
        state->tabs[0].loading = true;
    }
    events.web_process_ended(ViewId::Tab);
    EXPECT_EQ(host.operations(), Lines{"navigate tab-0 vrel://localhost/recovery.html?recovery=1"});
    events.load_changed(ViewId::Tab, LoadEvent::Finished, "vrel://localhost/recovery.html?recovery=1", 2);
    EXPECT_FALSE(snapshot_tabs(*app)->tabs[0].loading);
    // Lease 0 means no connect ever took a lease.
    EXPECT_EQ(workspace().lease, 0u);
    // A crash reported for the tab bar adds no navigation.
    events.web_process_ended(ViewId::TabBar);
    EXPECT_EQ(host.operations().size(), 1u) << "the tab bar is not a tab";
}

// A page that loaded after its lease was lost is a tab page like the first one: its readiness
// stops the tab's loading, so the watchdog leaves it alone. Its label is still the owner's.
TEST_F(TabEventsTest, after_a_crash_the_page_that_the_retry_loaded_stops_the_tabs_loading_when_it_is_ready) {
    connect_workspace_page();
    events.web_process_ended(ViewId::Tab);
    ASSERT_TRUE(eventually([&] { return !snapshot_tabs(*app)->workspace_ready; })) << "the lease was not given back";
    // The recovery page finishing clears the loading flag that the crash left behind.
    events.load_changed(ViewId::Tab, LoadEvent::Finished, RECOVERY_PAGE_URL, 3);

    host.set_view("tab-0", RECOVERY_PAGE_URL);
    // The retry loads the tab again under a new generation, which marks it as loading.
    EXPECT_EQ(success("open_quivra", json::object(), "tab-0"), "null");
    auto const retried = snapshot_tabs(*app)->tabs.at(0);
    ASSERT_TRUE(retried.loading);
    host.set_view("tab-0", QUIVRA_URL);
    // The retried page reports ready. It is no longer the lease owner, so its readiness clears its
    // own record's loading flag.
    EXPECT_EQ(success("desktop_ready", json::object(), "tab-0"), "null");

    EXPECT_EQ(snapshot_tabs(*app)->tabs, (std::vector<TabRecord>{{"tab-0", "Quivra", false, retried.generation}}));
    EXPECT_TRUE(desktop_state(*app).ready);
    host.clear_operations();
    // The watchdog's recovery for that generation does nothing, because the tab is no longer
    // loading.
    recover_stalled_tab(*app, ViewId::Tab, retried.generation);
    EXPECT_TRUE(host.operations().empty()) << "the loaded page was replaced by the failure page";
}

// The same page's document title: once the lease was given back, "tab-0" is a tab of the
// desktop's again, and its title is the page's.
TEST_F(TabEventsTest, after_a_crash_the_page_that_the_retry_loaded_names_its_tab) {
    connect_workspace_page();
    // This title is ignored, because the page still holds the lease.
    events.title_changed(ViewId::Tab, "Quivra — Vendas");
    events.web_process_ended(ViewId::Tab);
    ASSERT_TRUE(eventually([&] { return !snapshot_tabs(*app)->workspace_ready; })) << "the lease was not given back";
    // Giving the lease back restores the desktop's own record and its default title, not the
    // ignored one.
    EXPECT_EQ(snapshot_tabs(*app)->tabs.at(0).title, "Quivra");

    events.title_changed(ViewId::Tab, "Quivra — Início");
    EXPECT_EQ(snapshot_tabs(*app)->tabs.at(0).title, "Quivra — Início");
}

// While the owner's list stands in the bar (connected, or a new lease taken after a reload and
// not synced yet), the page has no record of its own label: its readiness touches no record.
TEST_F(TabEventsTest, the_owners_page_is_ready_without_a_record_while_its_list_is_in_place) {
    connect_workspace_page();
    // A second connect from the same page takes lease 2 before any new sync, so the owner's list
    // stays in place.
    EXPECT_EQ(success("workspace_connect", json::object(), "tab-0"), "2");
    auto const before = snapshot_tabs(*app);
    EXPECT_EQ(success("desktop_ready", json::object(), "tab-0"), "null");
    // Readiness publishes no revision while the list is the owner's.
    EXPECT_EQ(snapshot_tabs(*app)->revision, before->revision) << "nothing to publish";
    EXPECT_TRUE(desktop_state(*app).ready);
}

// The shell reports every event under its view's id: the tab bar's own events are none of the
// tab's.
TEST_F(TabEventsTest, the_tab_bars_own_events_reach_no_feature_of_the_tab) {
    // Each event below would change the tab if it were reported for the tab view. For the tab bar,
    // none changes the snapshot, the operations or the emitted events.
    auto const before = snapshot_tabs(*app);
    events.title_changed(ViewId::TabBar, "Vrel Quivra");
    events.new_window_requested(ViewId::TabBar, "https://example.com/");
    events.load_changed(ViewId::TabBar, LoadEvent::Finished, "blob:https://quivra.vrel.com.br/1", 1);
    events.web_process_ended(ViewId::TabBar);
    EXPECT_EQ(snapshot_tabs(*app), before);
    EXPECT_TRUE(host.operations().empty());
    EXPECT_TRUE(host.emitted().empty());
}

TEST_F(TabEventsTest, an_event_reported_off_the_main_thread_is_caught_in_the_checking_build) {
    // The main-thread check exists only where lock_order checks are compiled in, so elsewhere the
    // test is skipped.
    if (!lock_order::CHECKS_ENABLED)
        GTEST_SKIP() << "the thread checks are compiled in the sanitizer and Debug builds only";
    // The "threadsafe" style runs the death block in a fresh process. This is needed because the
    // block starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child marks its own main thread and then reports a title from a second thread. The check
    // must abort with the quoted message.
    EXPECT_DEATH(
        {
            lock_order::mark_main_thread();
            std::thread([this] { events.title_changed(ViewId::Tab, "x"); }).join();
        },
        "main-thread code on another thread");
}

TEST_F(TabEventsTest, a_newer_lease_is_not_ended_by_the_loss_of_an_older_page) {
    auto const old_lease = connect_workspace_page();
    // The second connect replaces the first lease. The first number is now stale.
    auto const lease = connect_workspace_page();
    // Releasing the stale lease still returns true, but OnlyWhenInPlace leaves the current lease
    // connected and unchanged.
    EXPECT_TRUE(release_workspace_lease(*app, old_lease, LeaseRelease::OnlyWhenInPlace));
    EXPECT_TRUE(workspace().connected);
    EXPECT_EQ(workspace().lease, lease);
    // Releasing the lease that is in place disconnects and advances the counter, as a crash does.
    EXPECT_TRUE(release_workspace_lease(*app, lease, LeaseRelease::OnlyWhenInPlace));
    EXPECT_FALSE(workspace().connected);
    EXPECT_EQ(workspace().lease, lease + 1);
}

} // namespace
} // namespace vrel::test
