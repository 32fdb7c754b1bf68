/*
 * Tests how the tab snapshot is written as JSON, how each publication raises the revision and
 * emits it to the tab bar, and how replace_tabs stores a whole list. They also cover running
 * publications concurrently and which locks must be free while the host is called.
 * write_tabs_snapshot and write_tab_list build the text by hand in a fixed key order, and a test
 * checks this against nlohmann's output. publish_tabs and replace_tabs share the revision counter.
 * LockRulesTest hooks every host call and checks the two state locks from another thread.
 */
#include "app_fixture.h"

#include "core/ground/main_thread_step.h"
#include "core/tab/tab_list.h"
#include "core/util/json_string.h"

#include <thread>

namespace vrel::test {
namespace {

using TabsTest = AppTest;

// Writes a snapshot into a fresh string, so each test can compare the whole document at once.
std::string snapshot_json(TabsSnapshot const& snapshot) {
    std::string out;
    write_tabs_snapshot(snapshot, out);
    return out;
}

// A state nobody has touched gives revision 0, no tabs and an empty active id. Unlike the start
// answer, there is no "confirm_close" key.
TEST_F(TabsTest, an_empty_state_answers_the_exact_empty_snapshot) {
    EXPECT_EQ(success("tabs_snapshot", nlohmann::json::object(), "quivra"),
              R"({"revision":0,"workspace_ready":false,"tabs":[],"active":""})");
}

// Reading the snapshot twice leaves the revision at 0 and emits nothing. Only publications count.
TEST_F(TabsTest, tabs_snapshot_never_raises_the_revision_nor_emits) {
    success("tabs_snapshot", nlohmann::json::object(), "quivra");
    success("tabs_snapshot", nlohmann::json::object(), "quivra");
    EXPECT_EQ(snapshot_tabs(*app)->revision, 0u);
    EXPECT_TRUE(host.emitted().empty());
}

TEST_F(TabsTest, the_snapshot_json_keeps_its_key_order_and_writes_every_record) {
    TabsSnapshot snapshot;
    // The largest 64-bit value must be written in full, so the revision is written as an unsigned
    // integer and never passes through a double.
    snapshot.revision = 18446744073709551615ull;
    snapshot.workspace_ready = true;
    snapshot.tabs = {{"tab-0", "Quivra", true, 1}, {"workspace-b", "", false, 0}};
    snapshot.active = "tab-0";
    EXPECT_EQ(snapshot_json(snapshot),
              R"({"revision":18446744073709551615,"workspace_ready":true,"tabs":[)"
              R"({"id":"tab-0","title":"Quivra","loading":true,"generation":1},)"
              R"({"id":"workspace-b","title":"","loading":false,"generation":0}],"active":"tab-0"})");
}

TEST_F(TabsTest, titles_are_escaped_and_other_characters_written_as_utf8) {
    struct Case {
        std::string title;
        std::string written;
    };
    auto const cases = std::vector<Case>{
        {"a\"b", R"("a\"b")"},
        {"a\\b", R"("a\\b")"},
        {"a\nb\tc\rd", R"("a\nb\tc\rd")"},
        {std::string("a\x01" "b\x1f", 4), R"("a\u0001b\u001f")"},
        {"Orçamento — ação ✓ 😀", "\"Orçamento — ação ✓ 😀\""},
        {"</script>", R"("</script>")"},
        {"\xff", "\"\xef\xbf\xbd\""}, // not UTF-8: the replacement character
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.written);
        TabsSnapshot snapshot;
        snapshot.tabs = {{"tab-0", c.title, false, 0}};
        EXPECT_EQ(snapshot_json(snapshot), R"({"revision":0,"workspace_ready":false,"tabs":[{"id":"tab-0","title":)" +
                                               c.written + R"(,"loading":false,"generation":0}],"active":""})");
    }
}

TEST_F(TabsTest, write_tab_list_follows_the_keys_already_written) {
    std::string object = R"({"revision":3,"workspace_ready":false)";
    // write_tab_list appends the "tabs" key to an object that is already open. When other keys
    // come before it, a comma is added first.
    write_tab_list(object, std::vector<TabRecord>{{"tab-0", "Quivra", false, 2}});
    object += R"(,"active":"tab-0","confirm_close":true})";
    EXPECT_EQ(object,
              R"({"revision":3,"workspace_ready":false,"tabs":[{"id":"tab-0","title":"Quivra","loading":false,"generation":2}],"active":"tab-0","confirm_close":true})");
    std::string alone = "{";
    // Right after the opening brace no comma is written, and an empty list gives "[]".
    write_tab_list(alone, {});
    EXPECT_EQ(alone, R"({"tabs":[])");
}

// The writer lays the text out itself; every text in it reads as the JSON writer would escape it.
TEST_F(TabsTest, the_snapshot_json_escapes_every_text_as_the_json_writer_does) {
    // The texts cover the empty string, quotes, backslash, slash, DEL, control characters, an
    // embedded NUL, accented text, emoji, invalid and truncated UTF-8, markup, and CR LF.
    std::string const texts[] = {
        "",          "workspace-a", "Aba 7",   "a\"b",        "a\\b",     "a/b",         "\x7f",
        "a\nb\tc",    std::string("\0x", 2), "\x1f",      "Relatórios", "😀 ✓",        "\xff\xfe",
        "\xc3",      "<b>VIP</b>", "</script>", "tab-0\r\n",
    };
    for (auto const& text : texts) {
        // The trace uses the replace handler and ASCII output, so that invalid UTF-8 in a case
        // cannot make the trace message itself throw.
        SCOPED_TRACE(nlohmann::json(text).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
        TabsSnapshot snapshot;
        snapshot.revision = 9;
        snapshot.tabs = {{text, text, true, 3}, {"tab-0", text, false, 0}};
        snapshot.active = text;
        nlohmann::ordered_json tabs = nlohmann::ordered_json::array();
        for (auto const& tab : snapshot.tabs)
            tabs.push_back({{"id", tab.id}, {"title", tab.title}, {"loading", tab.loading}, {"generation", tab.generation}});
        // ordered_json keeps insertion order, so the reference document has the writer's key
        // order. workspace_ready is false here because the snapshot keeps its default.
        nlohmann::ordered_json const document{
            {"revision", 9}, {"workspace_ready", false}, {"tabs", tabs}, {"active", text}};
        EXPECT_EQ(snapshot_json(snapshot), compact_json(document));
    }
}

TEST_F(TabsTest, each_publication_raises_the_revision_by_one_and_emits_it_to_the_tab_bar) {
    add_tab_record("tab-0");
    ASSERT_TRUE(publish_tabs(*app));
    auto second = publish_tabs(*app);
    ASSERT_TRUE(second);
    // Two publications from a fresh state give revision 2. The emitted payload is the snapshot
    // with "confirm_close" left out.
    EXPECT_EQ(*second, 2u);
    auto emitted = host.emitted();
    ASSERT_EQ(emitted.size(), 2u);
    EXPECT_EQ(emitted[1], (EmittedEvent{"quivra", "desktop-tabs",
                                        R"({"revision":2,"workspace_ready":false,"tabs":[{"id":"tab-0","title":"Quivra","loading":false,"generation":0}],"active":""})"}));
}

TEST_F(TabsTest, a_failed_emission_still_raises_the_revision_by_exactly_one) {
    host.fail_emissions_to("quivra");
    auto published = publish_tabs(*app);
    ASSERT_FALSE(published);
    EXPECT_EQ(published.error().text, "Não foi possível atualizar as abas");
    // The revision is raised before the emission fails, so it stays at 1 and the next publication
    // returns 2, not 1.
    EXPECT_EQ(snapshot_tabs(*app)->revision, 1u);
    host.fail_emissions_to("quivra", false);
    EXPECT_EQ(*publish_tabs(*app), 2u);
}

TEST_F(TabsTest, replace_tabs_resets_generations_and_publishes_once) {
    {
        auto state = tabs_state(*app).tab_state.lock();
        state->tabs = {{"workspace-a", "Old", true, 7}};
    }
    // The incoming records carry no generation. Every stored record starts again at 0, and the old
    // record's 7 is dropped.
    ASSERT_TRUE(replace_tabs(*app, {{"workspace-a", "A", false}, {"workspace-b", "B", true}}, "workspace-b", true));
    auto snapshot = *snapshot_tabs(*app);
    EXPECT_EQ(snapshot.tabs, (std::vector<TabRecord>{{"workspace-a", "A", false, 0}, {"workspace-b", "B", true, 0}}));
    EXPECT_EQ(snapshot.active, "workspace-b");
    EXPECT_TRUE(snapshot.workspace_ready);
    // The list, the active id and workspace_ready change together under one publication, so
    // revision 1 and exactly one event.
    EXPECT_EQ(snapshot.revision, 1u);
    EXPECT_EQ(host.emitted().size(), 1u);
}

TEST_F(TabsTest, replace_tabs_with_an_empty_list_stores_it_and_publishes_once) {
    add_tab_record("tab-0");
    // An empty list with an empty active id is accepted and replaces the stored "tab-0". It is
    // still published once.
    ASSERT_TRUE(replace_tabs(*app, {}, "", false));
    EXPECT_EQ(host.emitted().size(), 1u);
    EXPECT_EQ(success("tabs_snapshot", nlohmann::json::object(), "quivra"),
              R"({"revision":1,"workspace_ready":false,"tabs":[],"active":""})");
}

TEST_F(TabsTest, replace_tabs_keeps_the_change_when_publishing_fails) {
    host.fail_emissions_to("quivra");
    auto replaced = replace_tabs(*app, {{"workspace-a", "A", false}}, "workspace-a", true);
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error().text, "Não foi possível atualizar as abas");
    // The list is stored before publishing, so a failed emission returns an error but the new list
    // and revision 1 stay.
    EXPECT_EQ(snapshot_tabs(*app)->tabs.size(), 1u);
    EXPECT_EQ(snapshot_tabs(*app)->revision, 1u);
}

TEST_F(TabsTest, active_tab_reads_the_active_id) {
    ASSERT_TRUE(replace_tabs(*app, {{"workspace-a", "A", false}}, "workspace-a", true));
    EXPECT_EQ(active_tab(*app), "workspace-a");
}

TEST_F(TabsTest, remove_first_tab_entry_removes_every_tab_0_and_keeps_the_order) {
    std::vector<TabRecord> tabs = {{"a", "", false, 0}, {"tab-0", "", false, 0}, {"b", "", false, 0}, {"tab-0", "", true, 1}};
    // Every record whose id is "tab-0" is removed, wherever it sits and whatever its state, and
    // the other records keep their order.
    remove_first_tab_entry(tabs);
    EXPECT_EQ(tabs, (std::vector<TabRecord>{{"a", "", false, 0}, {"b", "", false, 0}}));
    // A second call finds no "tab-0" and leaves the list as it is.
    remove_first_tab_entry(tabs);
    EXPECT_EQ(tabs.size(), 2u);
}

// As many commands publish at once: each from its own thread, in its step on the main thread.
TEST_F(TabsTest, concurrent_publications_never_lose_an_increment) {
    // Each thread blocks in run_on_main_thread until its publication has run. After the joins, all
    // 64 have finished.
    constexpr int publications = 64;
    std::vector<std::thread> threads;
    for (int i = 0; i < publications; ++i)
        threads.emplace_back([this] { (void)run_on_main_thread(*app, [this] { return publish_tabs(*app); }); });
    for (auto& thread : threads)
        thread.join();
    // Each of the 64 publications adds one with no increment lost, and each emits one event.
    EXPECT_EQ(snapshot_tabs(*app)->revision, static_cast<std::uint64_t>(publications));
    EXPECT_EQ(host.emitted().size(), static_cast<std::size_t>(publications));
}

} // namespace
} // namespace vrel::test

namespace vrel::test {
namespace {

// Whether another thread could take each lock right now.
struct LocksFree {
    // True when another thread could take the tab state lock at the moment of the probe.
    bool tab_state = false;
    bool owner_view = false;
};

// The probe runs on a separate thread and joins it. The calling thread could re-enter or block on
// its own lock, so a lock it holds must show as taken.
LocksFree probe_locks(App& app) {
    LocksFree free;
    // try_lock returns an optional guard. The guard is released as soon as has_value is read, so
    // the probe never keeps a lock.
    std::thread([&] {
        free.tab_state = tabs_state(app).tab_state.try_lock().has_value();
        free.owner_view = workspace_state(app).owner_view.try_lock().has_value();
    }).join();
    return free;
}

// The constructor installs a hook that the host runs on every call. The hook records which locks
// were free at that moment.
class LockRulesTest : public AppTest {
protected:
    LockRulesTest() {
        host.set_on_call([this] {
            auto free = probe_locks(*app);
            // Host calls can come from more than one thread, so seen is guarded by its own mutex.
            std::scoped_lock lock(seen_mutex);
            seen.push_back(free);
        });
    }
    // The hook captures this, so it is removed before the fixture's members are destroyed.
    ~LockRulesTest() override { host.set_on_call(nullptr); }

    void expect_all_free() {
        std::scoped_lock lock(seen_mutex);
        // At least one host call must have been seen, so that an empty record cannot pass as "all
        // free".
        EXPECT_FALSE(seen.empty());
        for (auto const& free : seen) {
            EXPECT_TRUE(free.tab_state);
            EXPECT_TRUE(free.owner_view);
        }
    }

    std::mutex seen_mutex;
    std::vector<LocksFree> seen;
};

TEST_F(LockRulesTest, publishing_emits_with_no_lock_held) {
    add_tab_record("tab-0");
    ASSERT_TRUE(publish_tabs(*app));
    // publish_tabs and replace_tabs both emit. Neither may still hold the tab state or owner view
    // lock while the host emits.
    ASSERT_TRUE(replace_tabs(*app, {{"workspace-a", "A", false}}, "workspace-a", true));
    expect_all_free();
}

TEST_F(LockRulesTest, caller_checks_read_the_url_with_no_lock_held) {
    add_tab_record("tab-0");
    set_owner("tab-0");
    host.set_view("tab-0", QUIVRA_URL);
    // The command from "tab-0" passes the origin check, which reads the view's URL from the host.
    // The hook then sees whether a lock was held during that read.
    EXPECT_EQ(success("desktop_version", nlohmann::json::object(), "tab-0"), version_json());
    // Only the leading "{"revision":" is compared. The revision and tab list are already covered
    // by other tests.
    EXPECT_EQ(success("tabs_snapshot", nlohmann::json::object(), "quivra").substr(0, 12), R"({"revision":)");
    expect_all_free();
}

} // namespace
} // namespace vrel::test
