// The desktop as the program builds it, on the test's own display: the main window and its tab
// bar page, the real permission table and command layer behind the channel, the Host, the
// window-state store, message dialogs and exit requests.

#include "shell_test_support.h"

#include "core/app/app.h"
#include "core/app/app_events.h"
#include "core/app/command_table.h"
#include "core/app/context.h"
#include "core/app/setup.h"
#include "core/tab/tab_actions.h"
#include "core/tab/tab_list.h"
#include "core/tab/tab_view.h"
#include "core/util/origin.h"
#include "platform/glib/glib_handles.h"
#include "platform/pages/page_server.h"
#include "platform/secret/session_protection.h"
#include "platform/update/update_key.h"
#include "platform/url/guri_url_reader.h"
#include "shell/app_routing.h"
#include "shell/desktop_shell.h"
#include "shell/local_page.h"
#include "shell/main_thread.h"
#include "shell/shell_host.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <thread>
#include <unistd.h>
#include <webkit2/webkit2.h>

namespace vrel::shell::testing {
namespace {

using Json = nlohmann::json;

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "shell-desktop-test.XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder() { std::filesystem::remove_all(m_path); }
    std::filesystem::path const& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::vector<GtkWidget*> message_dialogs() {
    std::vector<GtkWidget*> dialogs;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item != nullptr; item = item->next)
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            dialogs.push_back(GTK_WIDGET(item->data));
    g_list_free(toplevels);
    return dialogs;
}

// The tab web view as the tab's creation asks for it, on the local start page.
ChildViewOptions tab_view_options(std::string initialization_script = "") {
    return ChildViewOptions{ViewId::Tab, "vrel://localhost/recovery.html", std::nullopt,
                            std::move(initialization_script)};
}

// A key as the tab menu shows it ("Ctrl+T", "Ctrl+Shift+Tab", "Alt+Left", "F11") as the
// KeyboardEventInit of its press.
Json keyboard_event(std::string_view keys) {
    Json event = Json::object();
    for (auto plus = keys.find('+'); plus != std::string_view::npos; plus = keys.find('+')) {
        auto const modifier = keys.substr(0, plus);
        if (modifier == "Ctrl")
            event["ctrlKey"] = true;
        else if (modifier == "Shift")
            event["shiftKey"] = true;
        else if (modifier == "Alt")
            event["altKey"] = true;
        else
            ADD_FAILURE() << "no such modifier: " << modifier;
        keys.remove_prefix(plus + 1);
    }
    std::string key(keys);
    if (key.size() == 1) {
        char const letter = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
        auto const shown = event.contains("shiftKey") ? letter : static_cast<char>(std::tolower(letter));
        event["key"] = std::string(1, shown);
        event["code"] = std::string("Key") + letter;
        return event;
    }
    if (key == "Left" || key == "Right")
        key = "Arrow" + key;
    event["key"] = key;
    event["code"] = key;
    return event;
}

// Runs `work` on a thread of its own, as a command body would, while the main loop goes on.
template <typename Work> auto on_worker(Work work) -> decltype(work()) {
    std::optional<decltype(work())> result;
    std::atomic<bool> finished = false;
    std::thread worker([&] {
        result.emplace(work());
        finished = true;
    });
    EXPECT_TRUE(run_until([&] { return finished.load(); }));
    worker.join();
    return std::move(*result);
}

// As a command body reaches the views and the window: from a thread of its own, one step on the
// main thread, whose result it waits for.
template <typename Step> auto in_one_step(ShellHost& host, Step step) -> decltype(step()) {
    return on_worker([&]() -> decltype(step()) {
        std::optional<decltype(step())> result;
        if (auto ran = host.run_on_main_and_wait([&] { result.emplace(step()); }); !ran)
            return std::unexpected(ran.error());
        return std::move(*result);
    });
}

class Desktop : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto* dialog : message_dialogs())
            gtk_widget_destroy(dialog);
        // The command tasks may still wait for the main thread: the App is ended on another thread
        // while this one keeps serving them, after the shell is gone so that no new ones start.
        m_host.detach();
        m_shell.reset();
        std::atomic<bool> ended = false;
        std::thread ender([&] {
            m_app.reset();
            ended = true;
        });
        EXPECT_TRUE(run_until([&] { return ended.load(); }));
        ender.join();
    }

    std::filesystem::path state_file() const { return m_folder.path() / "config" / ".window-state.json"; }

    void save_state(std::string const& text) {
        std::filesystem::create_directories(state_file().parent_path());
        std::ofstream(state_file()) << text;
    }

    // Whether the tab bar's "start" creates the tab view "tab-0" for real. Most cases open a view of
    // that label themselves and hold the bar's start back, so that the two never race for it.
    enum class BarStart { Held, Runs };

    void start(InitialVisibility visibility = InitialVisibility::Shown, BarStart bar_start = BarStart::Held) {
        char const* args[] = {"vrel-quivra"};
        auto app = setup(m_host,
                         SetupEnvironment{args, m_folder.path() / "tmp", m_folder.path() / "data",
                                          static_cast<std::uint64_t>(::getpid()), nullptr,
                                          std::make_shared<platform::GUriUrlReader>()},
                         std::make_unique<Runtime>());
        ASSERT_TRUE(app);
        m_app = std::move(*app);
        DesktopOptions options;
        options.visibility = visibility;
        options.window_state_file = state_file();
        options.pages = configured_page_server(m_configuration);
        options.routing = app_routing(*m_app);
        options.tab_view = m_tab_view;
        options.routing.invoke = [this, bar_start, invoke = std::move(options.routing.invoke)](CommandRow const& row,
                                                                                              IncomingCommand incoming) {
            auto arguments = Json::parse(incoming.arguments_json, nullptr, false);
            bool const starts = incoming.command == "tabs_action" && arguments.is_object() &&
                                arguments.value("action", "") == "start";
            if (m_take_tab_actions && !starts && (incoming.command == "tabs_action" || incoming.command == "tab_shortcut")) {
                m_tab_actions.push_back(std::string(view_label(incoming.caller)) + " " + incoming.command + " " + arguments.dump());
                incoming.reply.resolve("null");
                return true;
            }
            if (starts && bar_start == BarStart::Held) {
                // Held back: answered as a plain snapshot request, so the bar shows no warning.
                incoming.command = "tabs_snapshot";
                incoming.arguments_json = "{}";
                return invoke(*find_command_row("tabs_snapshot"), std::move(incoming));
            }
            return invoke(row, std::move(incoming));
        };
        m_app_events = std::make_unique<AppEvents>(*m_app);
        m_events.next = m_app_events.get();
        options.events = &m_events;
        m_shell = DesktopShell::create(std::move(options));
        m_host.attach(*m_shell);
    }

    DesktopView& bar() { return m_shell->main_window().tab_bar(); }
    GtkWindow* window() { return m_shell->main_window().window(); }

    Json invoke(std::string const& command, Json const& args = Json::object()) {
        return Json::parse(call_script(bar().web_view(), "invoke.js", {{"command", command}, {"args", args.dump()}}));
    }

    // Sends the bar a snapshot of `count` tabs "workspace-<i>" titled "Aba <i>", at a new revision,
    // as a command body publishes it: from a worker, in one step on the main thread. With `left_out`,
    // the list lacks that tab.
    void emit_tabs(std::size_t count, std::string const& active, std::optional<std::size_t> left_out = std::nullopt) {
        std::string tabs;
        for (std::size_t i = 0; i < count; ++i) {
            if (i == left_out)
                continue;
            auto const n = std::to_string(i);
            tabs += (tabs.empty() ? "" : ",") + std::string(R"({"id":"workspace-)") + n + R"(","title":"Aba )" + n +
                    R"(","loading":false,"generation":0})";
        }
        auto const snapshot = R"({"revision":)" + std::to_string(++m_revision) + R"(,"workspace_ready":true,"tabs":[)" +
                              tabs + R"(],"active":)" + Json(active).dump() + "}";
        EXPECT_TRUE(in_one_step(m_host, [&] { return m_host.emit(ViewId::TabBar, "desktop-tabs", snapshot); }));
    }

    // What the bar draws of its tab list (tests/shell/pages/tab_list_view.js); an empty object when
    // the page did not answer.
    Json tab_list_view() {
        auto view = Json::parse(call_script(bar().web_view(), "tab_list_view.js", {}), nullptr, false);
        return view.is_discarded() ? Json::object() : view;
    }

    // Waits until the bar shows a list of `count` tabs.
    bool wait_for_list(std::size_t count) {
        return run_until([&] { return tab_list_view()["size"] == count; });
    }

    // The bar showing 5,000 tabs, the first one active, with its tab actions recorded and answered
    // null: the active tab stays the first one whatever a key asks for.
    void show_a_long_list_whose_actions_are_recorded() {
        m_take_tab_actions = true;
        start();
        ASSERT_TRUE(wait_until_loaded(bar()));
        ASSERT_TRUE(run_until([&] { return bar().listens_to("desktop-tabs"); }));
        emit_tabs(5000, "workspace-0");
        ASSERT_TRUE(wait_for_list(5000));
    }

    std::uint64_t m_revision = 100;

    // Creates the tab view with `initialization_script` and loads a page of the web system's origin
    // in it; returns once that page has loaded.
    void open_web_system_tab(std::string initialization_script = "") {
        ASSERT_TRUE(m_host.create_child_view(tab_view_options(std::move(initialization_script))));
        auto* tab = m_shell->find_view(ViewId::Tab);
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(wait_until_loaded(*tab));
        webkit_web_view_load_html(tab->web_view(), "<!doctype html><title>Quivra</title>", "https://quivra.vrel.com.br/app");
        ASSERT_TRUE(run_until([&] {
            return tab->committed_url() == "https://quivra.vrel.com.br/app" && !webkit_web_view_is_loading(tab->web_view());
        }));
    }

    // The bar, and the tab view with the tab's script at the web system's origin, both loaded;
    // their tab actions and shortcuts are recorded, not carried out.
    void open_bar_and_tab_for_keys() {
        m_take_tab_actions = true;
        start();
        ASSERT_TRUE(wait_until_loaded(bar()));
        ASSERT_NO_FATAL_FAILURE(open_web_system_tab(tab_init_script()));
    }

    // The tab actions that a key press in `view` asked for. Each press is followed by F11, whose
    // action marks where the press's own actions end.
    std::vector<std::string> press(WebKitWebView* view, Json const& key) {
        m_tab_actions.clear();
        call_script(view, "press_key.js", {{"key", key.dump()}});
        call_script(view, "press_key.js", {{"key", Json{{"key", "F11"}, {"code", "F11"}}.dump()}});
        EXPECT_TRUE(run_until([&] { return !m_tab_actions.empty() && m_tab_actions.back().find("fullscreen") != std::string::npos; }));
        if (m_tab_actions.empty())
            return {};
        return std::vector<std::string>(m_tab_actions.begin(), m_tab_actions.end() - 1);
    }

    // A press of `key` asks for `action` (nullptr: for none) in the bar and in the tab alike: the
    // bar's tabs_action (a "close" names its shown tab, none here) and the tab's tab_shortcut.
    void expect_both_pages_ask_for(Json const& key, char const* action) {
        using Lines = std::vector<std::string>;
        auto const args = action ? Json{{"action", action}} : Json();
        auto const bar_args =
            action && std::string_view(action) == "close" ? Json{{"action", "close"}, {"id", ""}} : args;
        EXPECT_EQ(press(bar().web_view(), key), action ? Lines{"quivra tabs_action " + bar_args.dump()} : Lines{})
            << key;
        EXPECT_EQ(press(m_shell->find_view(ViewId::Tab)->web_view(), key),
                  action ? Lines{"tab-0 tab_shortcut " + args.dump()} : Lines{})
            << key;
    }

    // Set before start(): the tab's view that the shell makes ahead, on its first page; none by
    // default, so that each case makes the tab's view when it asks for it.
    std::optional<ChildViewOptions> m_tab_view;

    // Set before start(): the tab actions and shortcuts of the pages ("start" aside) are recorded
    // as "<label> <command> <arguments>" and answered null instead of being carried out.
    bool m_take_tab_actions = false;
    std::vector<std::string> m_tab_actions;

    TemporaryFolder m_folder;
    // The configuration the program runs with; the page server reads its table and policy.
    Configuration const m_configuration = build_context({page_table(), update_public_key()});
    ShellHost m_host;
    std::unique_ptr<App> m_app;
    std::unique_ptr<AppEvents> m_app_events;
    RecordingEvents m_events;
    std::unique_ptr<DesktopShell> m_shell;
};

TEST_F(Desktop, TheMainWindowIsFramelessAndCarriesItsSettings) {
    start();
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window())); }));
    EXPECT_STREQ(gtk_window_get_title(window()), "Vrel Quivra");
    EXPECT_STREQ(gtk_window_get_role(window()), "quivra");
    EXPECT_FALSE(gtk_window_get_decorated(window()));
    EXPECT_TRUE(gtk_window_get_resizable(window()));
    int width = 0;
    int height = 0;
    gtk_window_get_size(window(), &width, &height);
    EXPECT_EQ(width, 1366);
    EXPECT_EQ(height, 900);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_allocated_height(bar().widget()) == TAB_BAR_HEIGHT; }));

    // The minimum size holds whatever is asked for.
    gtk_window_resize(window(), 300, 200);
    ASSERT_TRUE(run_until([&] {
        gtk_window_get_size(window(), &width, &height);
        return width != 1366;
    }));
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
}

TEST_F(Desktop, TheTabBarPageReachesTheCommandLayerThroughTheWholeChannel) {
    start();
    ASSERT_TRUE(wait_until_loaded(bar()));
    EXPECT_EQ(bar().committed_url(), "vrel://localhost/index.html");
    auto snapshot = invoke("tabs_snapshot");
    ASSERT_EQ(snapshot["ok"], true) << snapshot;
    EXPECT_TRUE(snapshot["value"].contains("tabs")) << snapshot;
    EXPECT_EQ(invoke("tabs_action"), (Json{{"ok", false},
                                           {"error", "Argumento inválido para o comando tabs_action: action"},
                                           {"type", "string"}}));
    EXPECT_EQ(invoke("read_session"), (Json{{"ok", false},
                                            {"error", "Command read_session not allowed by ACL"},
                                            {"type", "string"}}));
}

TEST_F(Desktop, EventsEmittedThroughTheHostReachTheTabBarPage) {
    // The bar starts the tab for real here: its creation may still be under way when the case
    // ends, and the App must end safely meanwhile.
    start(InitialVisibility::Shown, BarStart::Runs);
    ASSERT_TRUE(wait_until_loaded(bar()));
    // The page listens before it asks for its first snapshot.
    ASSERT_TRUE(run_until([&] { return bar().listens_to("desktop-tabs"); }));
    auto snapshot = Json{{"revision", 100},
                         {"workspace_ready", true},
                         {"tabs", {{{"id", "a"}, {"title", "<b>Início</b>"}, {"loading", false}}}},
                         {"active", "a"}};
    // As a command body emits: from a worker, in one step on the main thread.
    auto const emitted =
        in_one_step(m_host, [&] { return m_host.emit(ViewId::TabBar, "desktop-tabs", snapshot.dump()); });
    ASSERT_TRUE(run_until([&] { return call_script(bar().web_view(), "count_tabs.js", {}) != "[]"; }));
    EXPECT_TRUE(emitted);
    EXPECT_EQ(call_script(bar().web_view(), "count_tabs.js", {}), R"(["<b>Início</b>"])");
}

// Another site, served at once by a scheme of the test's own: the main view's navigation there is
// put to DesktopEvents when its answer arrives, without waiting for a network.
void serve_other_site(WebKitURISchemeRequest* request, gpointer) noexcept {
    auto body = read_test_file("index.html");
    auto* stream = g_memory_input_stream_new_from_data(g_memdup2(body.data(), body.size()),
                                                        static_cast<gssize>(body.size()), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body.size()), "text/html");
    g_object_unref(stream);
}

TEST_F(Desktop, TheMainViewStaysOnTheLocalOrigin) {
    start();
    webkit_web_context_register_uri_scheme(m_shell->web_context().get(), OTHER_SITE_SCHEME, serve_other_site,
                                           nullptr, nullptr);
    ASSERT_TRUE(wait_until_loaded(bar()));
    std::vector<std::string> committed;
    auto handler = g_signal_connect(bar().web_view(), "load-changed",
                                    G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer list) {
                                        if (event == WEBKIT_LOAD_COMMITTED)
                                            static_cast<std::vector<std::string>*>(list)->push_back(
                                                webkit_web_view_get_uri(view));
                                    }),
                                    &committed);
    call_script(bar().web_view(), "navigate.js", {{"url", "vreltest://site/index.html"}});
    ASSERT_TRUE(run_until([&] {
        return !m_events.lines_starting("navigation quivra vreltest:").empty() &&
               !webkit_web_view_is_loading(bar().web_view());
    }));
    call_script(bar().web_view(), "navigate.js", {{"url", "vrel://localhost/index.html?again"}});
    ASSERT_TRUE(run_until([&] { return !committed.empty(); }));
    g_signal_handler_disconnect(bar().web_view(), handler);
    EXPECT_EQ(committed, std::vector<std::string>{"vrel://localhost/index.html?again"});
    EXPECT_EQ(m_events.lines_starting("navigation quivra vreltest:"),
              std::vector<std::string>{"navigation quivra vreltest://site/index.html"});
}

TEST_F(Desktop, TheHostAnswersTheCommittedUrlOfAView) {
    start();
    ASSERT_TRUE(wait_until_loaded(bar()));
    Result<std::string> url = fail("not asked yet");
    std::atomic<bool> answered = false;
    std::thread worker([&] {
        url = m_host.committed_url(ViewId::TabBar);
        answered = true;
    });
    ASSERT_TRUE(run_until([&] { return answered.load(); }));
    worker.join();
    EXPECT_EQ(url, "vrel://localhost/index.html");
    EXPECT_FALSE(m_host.committed_url(ViewId::Tab));
}

TEST_F(Desktop, ASavedStateIsRestoredAndAPositionOffEveryMonitorIsMovedOntoOne) {
    save_state(R"({"quivra":{"x":4000,"y":3000,"width":1000,"height":700,"maximized":false,"visible":true,"fullscreen":false}})");
    start();
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window())); }));
    int x = -1;
    int y = -1;
    int width = 0;
    int height = 0;
    gtk_window_get_size(window(), &width, &height);
    gtk_window_get_position(window(), &x, &y);
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(height, 700);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(Desktop, ADamagedStateFileMeansDefaults) {
    save_state("{\"quivra\": {\"width\": 10");
    start();
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window())); }));
    int width = 0;
    int height = 0;
    gtk_window_get_size(window(), &width, &height);
    EXPECT_EQ(width, 1366);
    EXPECT_EQ(height, 900);
}

TEST_F(Desktop, ClosingTheWindowSavesItsStateAndEndsTheLoopWithZero) {
    start();
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window())); }));
    gtk_window_move(window(), 40, 30);
    ASSERT_TRUE(run_until([&] {
        int x = 0, y = 0;
        gtk_window_get_position(window(), &x, &y);
        return x == 40 && y == 30;
    }));
    EXPECT_TRUE(m_host.request_close());
    ASSERT_TRUE(run_until([&] { return !m_shell->main_window_open(); }));
    EXPECT_EQ(m_shell->run(), 0);
    auto states = read_window_states(state_file());
    ASSERT_TRUE(states.contains("quivra"));
    EXPECT_EQ(states["quivra"], (WindowState{40, 30, 1366, 900, false, true, false}));
}

TEST_F(Desktop, InDiagnosticModeTheStoreDecidesWhetherTheWindowShows) {
    save_state(R"({"quivra":{"x":0,"y":0,"width":1000,"height":700,"maximized":false,"visible":false,"fullscreen":false}})");
    start(InitialVisibility::FromStore);
    ASSERT_TRUE(wait_until_loaded(bar()));
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window())));
}

TEST_F(Desktop, InDiagnosticModeWithoutASavedStateTheWindowShows) {
    start(InitialVisibility::FromStore);
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window())));
}

TEST_F(Desktop, MessagesOpenDialogsOfTheirOwnWithoutWaitingAndShowTheirTextAsIs) {
    start();
    std::string const markup = "<b>Falha</b> %s %n &amp; " + std::string(400, 'x');
    std::thread worker([&] {
        m_host.show_message(markup, MessageKind::Error);
        m_host.show_message("Você está na versão atual.", MessageKind::Information);
    });
    worker.join(); // the worker never waited for the user
    ASSERT_TRUE(run_until([&] { return message_dialogs().size() == 2; }));
    std::map<std::string, GtkMessageType> shown;
    for (auto* dialog : message_dialogs()) {
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Vrel Quivra — Atualizações");
        EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(dialog)));
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), nullptr);
        gchar* text = nullptr;
        gboolean markup_used = TRUE;
        GtkMessageType type;
        g_object_get(dialog, "text", &text, "use-markup", &markup_used, "message-type", &type, nullptr);
        EXPECT_FALSE(markup_used);
        shown[text] = type;
        g_free(text);
    }
    EXPECT_EQ(shown, (std::map<std::string, GtkMessageType>{{markup, GTK_MESSAGE_ERROR},
                                                             {"Você está na versão atual.", GTK_MESSAGE_INFO}}));
    // Answering one leaves the other open.
    gtk_dialog_response(GTK_DIALOG(message_dialogs().front()), GTK_RESPONSE_OK);
    ASSERT_TRUE(run_until([&] { return message_dialogs().size() == 1; }));
}

// The place of a view in the main window, in the window's logical pixels.
GtkAllocation place_in_window(GtkWidget* widget, GtkWindow* window) {
    GtkAllocation area;
    gtk_widget_get_allocation(widget, &area);
    gtk_widget_translate_coordinates(widget, GTK_WIDGET(window), 0, 0, &area.x, &area.y);
    return area;
}

TEST_F(Desktop, AChildViewFillsTheWindowBelowTheBarRunsItsInitializationScriptAndCallsAsItsOwnLabel) {
    start();
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window())); }));
    // A window counts as a web-view window only while it holds no view but its own.
    EXPECT_EQ(m_host.web_view_window_count(), std::size_t{1});
    EXPECT_FALSE(m_host.committed_url(ViewId::Tab));
    auto const options = tab_view_options(read_test_file("init_script.js"));
    ASSERT_TRUE(m_host.create_child_view(options));
    EXPECT_EQ(m_host.create_child_view(options), fail("Já existe uma visualização com o rótulo tab-0"));
    auto* tab = m_shell->find_view(ViewId::Tab);
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(wait_until_loaded(*tab));
    EXPECT_EQ(on_worker([&] { return m_host.committed_url(ViewId::Tab); }), "vrel://localhost/recovery.html");
    EXPECT_EQ(call_script(tab->web_view(), "initialized.js", {}), "object");

    GtkAllocation area;
    ASSERT_TRUE(run_until([&] {
        area = place_in_window(tab->widget(), window());
        return area.height == 900 - TAB_BAR_HEIGHT;
    }));
    EXPECT_EQ(area.x, 0);
    EXPECT_EQ(area.y, TAB_BAR_HEIGHT);
    EXPECT_EQ(area.width, 1366);

    // The local page of a tab view has the grants of a local tab, not the tab bar's: its
    // desktop_version passes the table and meets the caller check ("tab-0" is no tab record yet).
    auto version = Json::parse(call_script(tab->web_view(), "invoke.js", {{"command", "desktop_version"}, {"args", "{}"}}));
    EXPECT_EQ(version["error"], "Origem não autorizada");
    auto snapshot = Json::parse(call_script(tab->web_view(), "invoke.js", {{"command", "tabs_snapshot"}, {"args", "{}"}}));
    EXPECT_EQ(snapshot["error"], "Command tabs_snapshot not allowed by ACL");

    EXPECT_EQ(m_host.web_view_window_count(), std::size_t{0});
}

// The bar's keys and the tab's keys follow one table: each key press below becomes the same action
// in both pages (the bar closes its shown tab by id), or none in either.
TEST_F(Desktop, TheBarAndTheTabTurnTheSameKeysIntoTheSameActions) {
    ASSERT_NO_FATAL_FAILURE(open_bar_and_tab_for_keys());

    struct Case {
        Json key; // KeyboardEventInit
        char const* action; // nullptr: none
    };
    auto const ctrl = [](Json key) { return key.update({{"ctrlKey", true}}), key; };
    Case const cases[] = {
        {ctrl({{"key", "t"}, {"code", "KeyT"}}), "new"},
        {ctrl({{"key", "T"}, {"code", "KeyT"}, {"shiftKey", true}}), "new"},
        {ctrl({{"key", "w"}, {"code", "KeyW"}}), "close"},
        {ctrl({{"key", "Tab"}, {"code", "Tab"}}), "next"},
        {ctrl({{"key", "Tab"}, {"code", "Tab"}, {"shiftKey", true}}), "previous"},
        // How WebKitGTK reports Ctrl+Shift+Tab (the X key is ISO_Left_Tab).
        {ctrl({{"key", "Unidentified"}, {"code", "Tab"}, {"shiftKey", true}}), "previous"},
        {ctrl({{"key", "r"}, {"code", "KeyR"}}), "reload"},
        {{{"key", "ArrowLeft"}, {"code", "ArrowLeft"}, {"altKey", true}}, "back"},
        {ctrl({{"key", "ArrowRight"}, {"code", "ArrowRight"}, {"altKey", true}}), "forward"},
        {{{"key", "F11"}, {"code", "F11"}, {"shiftKey", true}}, "fullscreen"},
        {ctrl({{"key", "t"}, {"code", "KeyT"}, {"altKey", true}}), nullptr},
        {ctrl({{"key", "Tab"}, {"code", "Tab"}, {"altKey", true}}), nullptr},
        {{{"key", "t"}, {"code", "KeyT"}}, nullptr},
        {{{"key", "ArrowLeft"}, {"code", "ArrowLeft"}}, nullptr},
    };
    for (auto const& test : cases)
        expect_both_pages_ask_for(test.key, test.action);
}

// The page script keeps its own copy of the keys of the desktop's table of tab actions; the two
// agree: the key that the table gives an action (the one the tab menu shows beside it) asks for
// that action, in the bar and in the tab alike.
TEST_F(Desktop, EachKeyOfTheDesktopsTableOfTabActionsAsksForItsActionInTheBarAndInTheTab) {
    ASSERT_NO_FATAL_FAILURE(open_bar_and_tab_for_keys());
    std::size_t keys = 0;
    for (auto const& action : tab_actions()) {
        if (action.key.empty())
            continue;
        ++keys;
        SCOPED_TRACE(std::string(action.key) + " " + std::string(action.name));
        expect_both_pages_ask_for(keyboard_event(action.key), std::string(action.name).c_str());
    }
    EXPECT_EQ(keys, 8U);
}

// A list that changes a lot at once is drawn at once: no tab of it is animated, and no copy of a
// removed tab is left to fade. A small change still animates.
TEST_F(Desktop, TheBarDrawsAListThatChangesALotAtOnceWithoutAnimatingEachTab) {
    start();
    ASSERT_TRUE(wait_until_loaded(bar()));
    ASSERT_TRUE(run_until([&] { return bar().listens_to("desktop-tabs"); }));
    std::uint64_t revision = 100;
    auto const show = [&](std::size_t count) {
        auto tabs = Json::array();
        for (std::size_t i = 0; i < count; ++i)
            tabs.push_back({{"id", "workspace-" + std::to_string(i)}, {"title", "Aba " + std::to_string(i)}, {"loading", false}});
        Json const snapshot{{"revision", ++revision}, {"workspace_ready", true}, {"tabs", tabs}, {"active", "workspace-0"}};
        EXPECT_TRUE(in_one_step(m_host, [&] { return m_host.emit(ViewId::TabBar, "desktop-tabs", snapshot.dump()); }));
        EXPECT_TRUE(wait_for_list(count)) << count << " tabs";
        return Json::parse(call_script(bar().web_view(), "count_animations.js", {}));
    };
    call_script(bar().web_view(), "count_animations.js", {});

    auto const few = show(3);
    EXPECT_GT(few["started"], 0) << "three new tabs enter with an animation";
    auto const many = show(2000);
    EXPECT_EQ(many["started"], few["started"]) << "1997 tabs more at once";
    auto const one = show(1);
    EXPECT_EQ(one["started"], few["started"]) << "1999 tabs fewer at once";
    EXPECT_EQ(one["copies"], 0);
}

// A list too long for the bar, in slots of the narrowest tab (128) and the gap after it (3), as
// the style sheet lays it out; and the most tabs the bar may draw of it: a 1366-pixel window shows
// at most 11 such tabs, and a few beyond each end are drawn too.
constexpr std::size_t LONG_LIST = 100'000;
constexpr int TAB_SLOT = 131;
constexpr int DRAWN_MAX = 40;

// Whether the drawn tabs of `view` (tab_list_view.js) hold every tab that lies in view, each at its
// own slot and as narrow as a tab gets, and whether every drawn tab stands at its slot.
::testing::AssertionResult draws_the_tabs_in_view(Json const& view) {
    if (!view.contains("scroll"))
        return ::testing::AssertionFailure() << "the page did not tell what it draws";
    auto const left = view["scroll"]["left"].get<int>();
    auto const right = left + view["scroll"]["view"].get<int>();
    std::set<int> drawn;
    for (auto const& tab : view["tabs"]) {
        auto const position = tab["position"].get<int>();
        if (tab["left"] != (position - 1) * TAB_SLOT || tab["width"] != TAB_SLOT - 3)
            return ::testing::AssertionFailure() << "tab " << tab << " is not at its slot";
        drawn.insert(position);
    }
    for (int slot = left / TAB_SLOT; slot * TAB_SLOT < right && slot < view["size"].get<int>(); ++slot) {
        if (!drawn.contains(slot + 1))
            return ::testing::AssertionFailure() << "the tab at position " << slot + 1 << " lies in view and is not drawn";
    }
    return ::testing::AssertionSuccess();
}

// A long list is kept as data: the bar draws the tabs in view and a few beyond them, its list
// scrolls over the whole list's width, and the tabs that scrolling brings into view are drawn at
// their places, with the list's size and their positions in it for assistive technology.
TEST_F(Desktop, TheBarDrawsOnlyTheTabsInViewOfALongListAndThoseThatScrollingBringsIntoView) {
    start();
    ASSERT_TRUE(wait_until_loaded(bar()));
    ASSERT_TRUE(run_until([&] { return bar().listens_to("desktop-tabs"); }));
    emit_tabs(LONG_LIST, "workspace-0");
    ASSERT_TRUE(wait_for_list(LONG_LIST));

    for (std::string const where : {"0", "6550000", "end", "131"}) {
        SCOPED_TRACE("scrolled to " + where);
        call_script(bar().web_view(), "scroll_tabs.js", {{"left", where}});
        Json view;
        EXPECT_TRUE(run_until([&] { return draws_the_tabs_in_view(view = tab_list_view()); })) << draws_the_tabs_in_view(view);
        EXPECT_LE(view["drawn"], DRAWN_MAX);
        EXPECT_EQ(view["scroll"]["width"], static_cast<int>(LONG_LIST) * TAB_SLOT - 3);
        for (auto const& tab : view["tabs"])
            EXPECT_EQ(tab["id"], "workspace-" + std::to_string(tab["position"].get<int>() - 1)) << tab;
    }
}

// The active tab of a long list is drawn and scrolled into view wherever it lies, and it alone is
// selected and reachable with the Tab key.
TEST_F(Desktop, TheActiveTabOfALongListIsDrawnInViewAndAloneSelected) {
    start();
    ASSERT_TRUE(wait_until_loaded(bar()));
    ASSERT_TRUE(run_until([&] { return bar().listens_to("desktop-tabs"); }));
    for (auto const active : {70'000, 3, 99'999}) {
        auto const id = "workspace-" + std::to_string(active);
        SCOPED_TRACE(id);
        emit_tabs(LONG_LIST, id);
        Json view;
        ASSERT_TRUE(run_until([&] {
            view = tab_list_view();
            return view["size"] == LONG_LIST && std::ranges::any_of(view["tabs"], [&](Json const& tab) {
                       return tab["id"] == id && tab["active"] == true && tab["inView"] == true;
                   });
        })) << view;
        EXPECT_LE(view["drawn"], DRAWN_MAX);
        EXPECT_TRUE(draws_the_tabs_in_view(view));
        for (auto const& tab : view["tabs"]) {
            bool const is_active = tab["id"] == id;
            EXPECT_EQ(tab["active"], is_active) << tab;
            EXPECT_EQ(tab["selected"], is_active ? "true" : "false") << tab;
            EXPECT_EQ(tab["tabIndex"], is_active ? 0 : -1) << tab;
            EXPECT_EQ(tab["title"], "Aba " + std::to_string(tab["position"].get<int>() - 1)) << tab;
        }
    }
}

// The list's keys move over the whole list, not only over the tabs drawn: the target of each key
// is activated, then drawn and focused in view, also when it lay far out of view.
TEST_F(Desktop, TheListsKeysReachEveryTabOfALongListAndFocusTheTarget) {
    ASSERT_NO_FATAL_FAILURE(show_a_long_list_whose_actions_are_recorded());
    struct Case {
        char const* key;
        char const* target;
    };
    for (auto const& test : {Case{"End", "workspace-4999"}, Case{"Home", "workspace-0"},
                             Case{"ArrowLeft", "workspace-4999"}, Case{"ArrowRight", "workspace-1"}}) {
        SCOPED_TRACE(test.key);
        m_tab_actions.clear();
        call_script(bar().web_view(), "press_tab_key.js",
                    {{"focusId", "workspace-0"}, {"key", Json{{"key", test.key}, {"code", test.key}}.dump()}});
        Json view;
        EXPECT_TRUE(run_until([&] {
            view = tab_list_view();
            return std::ranges::any_of(view["tabs"], [&](Json const& tab) {
                return tab["id"] == test.target && tab["focused"] == true && tab["inView"] == true;
            });
        })) << view;
        auto const activation = "quivra tabs_action " + Json{{"action", "activate"}, {"id", test.target}}.dump();
        EXPECT_EQ(m_tab_actions, std::vector<std::string>{activation});
        EXPECT_LE(view["drawn"], DRAWN_MAX);
    }
}

// The tab that a list key focused stays in view when the list is resized, as the active tab does
// when no tab of the list has the focus: a resize that the engine reports after the key (the
// list's own growth to the new list's width, say) does not scroll the focused tab away.
TEST_F(Desktop, AResizedListKeepsTheFocusedTabInView) {
    ASSERT_NO_FATAL_FAILURE(show_a_long_list_whose_actions_are_recorded());
    auto const focused_in_view = [&](Json& view) {
        view = tab_list_view();
        return std::ranges::any_of(view["tabs"], [](Json const& tab) {
            return tab["id"] == "workspace-4999" && tab["focused"] == true && tab["inView"] == true;
        });
    };
    call_script(bar().web_view(), "press_tab_key.js",
                {{"focusId", "workspace-0"}, {"key", Json{{"key", "End"}, {"code", "End"}}.dump()}});
    Json view;
    ASSERT_TRUE(run_until([&] { return focused_in_view(view); })) << view;
    auto const width_before = view["scroll"]["view"];
    gtk_window_resize(window(), 1000, 700);
    ASSERT_TRUE(run_until([&] { return tab_list_view()["scroll"]["view"] != width_before; }));
    // Past the engine's resize notice: two rendering updates later.
    call_script(bar().web_view(), "two_frames.js", {});
    EXPECT_TRUE(focused_in_view(view)) << view;
}

// In a long list a small change is animated as in a short one: a closed tab in view fades out and
// the tabs after it slide into its place.
TEST_F(Desktop, ASmallChangeInALongListIsAnimatedAsInAShortOne) {
    start();
    ASSERT_TRUE(wait_until_loaded(bar()));
    ASSERT_TRUE(run_until([&] { return bar().listens_to("desktop-tabs"); }));
    emit_tabs(5000, "workspace-0");
    ASSERT_TRUE(wait_for_list(5000));
    auto const before = Json::parse(call_script(bar().web_view(), "count_animations.js", {}));
    emit_tabs(5000, "workspace-0", 2);
    ASSERT_TRUE(wait_for_list(4999));
    auto const after = Json::parse(call_script(bar().web_view(), "count_animations.js", {}));
    // The copy's fade and at least the slides of the tabs in view after it.
    EXPECT_GT(after["started"].get<int>(), before["started"].get<int>() + 5) << after;
    Json view;
    EXPECT_TRUE(run_until([&] { return draws_the_tabs_in_view(view = tab_list_view()); })) << draws_the_tabs_in_view(view);
}

// GTK destroys the overlay and the child views with the window; the shell must touch none of
// them afterwards (run under AddressSanitizer in the sanitizer build).
TEST_F(Desktop, ClosingTheWindowWithAChildViewLeavesTheShellSafeToUseAndToEnd) {
    start();
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window())); }));
    ASSERT_TRUE(m_host.create_child_view(tab_view_options()));
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(m_shell->find_view(ViewId::Tab)->widget()); }));
    EXPECT_TRUE(m_host.request_close());
    ASSERT_TRUE(run_until([&] { return !m_shell->main_window_open(); }));
    EXPECT_EQ(m_shell->find_view(ViewId::Tab), nullptr);
    EXPECT_FALSE(m_host.exists(ViewId::Tab));
    EXPECT_FALSE(m_host.show(ViewId::Tab));
    EXPECT_FALSE(m_host.is_open());
    EXPECT_FALSE(m_host.set_title("Vrel Quivra"));
    EXPECT_FALSE(m_host.create_child_view(tab_view_options()));
    EXPECT_EQ(m_shell->run(), 0);
    m_host.detach();
    m_shell.reset();
}

// The session vault as the web system's page reaches it: its own tab view at the web system's
// origin, the real permission table, caller check, vault and key file; the tab bar is refused.
TEST_F(Desktop, TheSessionCommandsAnswerTheWebSystemsTabThroughTheWholeChannel) {
    start();
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window())); }));
    secret::install_session_protection(*m_app, m_folder.path() / "data");
    ASSERT_NO_FATAL_FAILURE(open_web_system_tab());
    auto* tab = m_shell->find_view(ViewId::Tab);
    auto call = [&](std::string const& command, Json const& args = Json::object()) {
        return Json::parse(
            call_script(tab->web_view(), "invoke.js", {{"command", command}, {"args", args.dump()}}));
    };

    // Not yet one of the program's tabs: the caller check refuses it.
    EXPECT_EQ(call("read_session")["error"], "Origem não autorizada");
    ASSERT_TRUE(replace_tabs(*m_app, {FrontTab{"tab-0", "Quivra", false}}, "tab-0", false));

    EXPECT_EQ(call("read_session")["value"], nullptr);
    std::string const document = R"({"format":"vrel-session-v1","items":{"vrel-auth-session":"sessao-7f3a"}})";
    auto written = call("write_session", {{"value", document}});
    EXPECT_EQ(written["ok"], true) << written.dump();
    EXPECT_EQ(call("read_session")["value"], document);
    EXPECT_EQ(call("write_session", Json::object())["ok"], false);
    EXPECT_EQ(call("clear_session")["ok"], true);
    EXPECT_EQ(call("read_session")["value"], nullptr);

    // The vault is sealed on disk: the session's text never stands there in the clear.
    ASSERT_EQ(call("write_session", {{"value", document}})["ok"], true);
    bool found_vault = false;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(m_folder.path() / "data")) {
        if (entry.path().filename() != "session.dpapi")
            continue;
        found_vault = true;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find("sessao-7f3a"), std::string::npos);
    }
    EXPECT_TRUE(found_vault);

    // The tab bar holds no grant for the vault.
    ASSERT_TRUE(wait_until_loaded(bar()));
    EXPECT_EQ(invoke("read_session")["error"], "Command read_session not allowed by ACL");
}

TEST_F(Desktop, AQuestionWaitsForTheUsersAnswerOffTheMainThread) {
    start();
    EXPECT_EQ(m_host.ask_question(Question{}), fail(HOST_OPERATION_UNAVAILABLE));
    Result<bool> answer = fail("not answered");
    std::atomic<bool> answered = false;
    std::thread worker([&] {
        answer = m_host.ask_question(Question{"Vrel Quivra", "Instalar agora?", "Instalar", "Depois", MessageKind::Information});
        answered = true;
    });
    ASSERT_TRUE(run_until([&] { return message_dialogs().size() == 1; }));
    auto* dialog = message_dialogs().front();
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Vrel Quivra");
    // A question of kind information shows the information icon, not the question mark.
    GtkMessageType type = GTK_MESSAGE_OTHER;
    g_object_get(dialog, "message-type", &type, nullptr);
    EXPECT_EQ(type, GTK_MESSAGE_INFO);
    EXPECT_FALSE(answered.load());
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    ASSERT_TRUE(run_until([&] { return answered.load(); }));
    worker.join();
    EXPECT_EQ(answer, true);
}

// Moves the real pointer of the test display, as a person would (XTest, through xdotool).
void pointer(std::string const& actions) {
    auto command = "xdotool " + actions;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

bool pointer_grabbed() {
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    return gdk_display_device_is_grabbed(display, device);
}

// Presses at `start_point` (root coordinates) and drags 150 pixels to the left.
void expect_resize_from(GtkWindow* window, std::string const& start_point) {
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    pointer("mousemove " + start_point + " mousedown 1");
    ASSERT_TRUE(run_until(pointer_grabbed));
    pointer("mousemove " + std::to_string(width - 150) + " 450");
    int now = width;
    EXPECT_TRUE(run_until([&] {
        gtk_window_get_size(window, &now, &height);
        return now < width - 100;
    }));
    pointer("mouseup 1");
}

TEST_F(Desktop, APressNearTheWindowsEdgeBelowTheBarResizesIt) {
    start();
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window())); }));
    expect_resize_from(window(), "1363 450");
}

TEST_F(Desktop, APressNearTheWindowsEdgeOnTheTabBarPageResizesIt) {
    start();
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window())); }));
    ASSERT_TRUE(wait_until_loaded(bar()));
    expect_resize_from(window(), "1363 20");
}

TEST_F(Desktop, APressOnTheEmptyBarSpaceMovesTheWindow) {
    start();
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window())); }));
    ASSERT_TRUE(wait_until_loaded(bar()));
    ASSERT_TRUE(run_until([&] { return bar().listens_to("desktop-tabs"); }));
    pointer("mousemove 600 20 mousedown 1");
    // The page asks for the drag; the move starts with a grab of the pointer.
    ASSERT_TRUE(run_until(pointer_grabbed));
    pointer("mousemove 700 120");
    int x = 0;
    int y = 0;
    ASSERT_TRUE(run_until([&] {
        gtk_window_get_position(window(), &x, &y);
        return x == 100 && y == 100;
    }));
    pointer("mouseup 1");
}

// A tab view on a local page, as the tab's creation makes it.
DesktopView* open_tab(ShellHost& host, DesktopShell& shell) {
    if (!host.create_child_view(tab_view_options()))
        return nullptr;
    auto* tab = shell.find_view(ViewId::Tab);
    return tab != nullptr && wait_until_loaded(*tab) ? tab : nullptr;
}

TEST_F(Desktop, ScriptsRunInTheTopFramesPageWorldAndAnswerJsonOrTheEnginesError) {
    start();
    std::optional<Result<std::string>> missing;
    m_host.evaluate_script(ViewId::Tab, "1", [&](Result<std::string> result) { missing = result; });
    ASSERT_TRUE(run_until([&] { return missing.has_value(); }));
    EXPECT_EQ(*missing, fail("Janela ou visualização não encontrada"));

    ASSERT_NE(open_tab(m_host, *m_shell), nullptr);
    struct Case {
        char const* script;
        Result<std::string> answer;
    };
    Case const cases[] = {
        {"'Aviso — ok'", std::string(R"("Aviso — ok")")},
        {"6 * 7", std::string("42")},
        {"undefined", std::string("null")},
        {"null", std::string("null")},
        {"({ itens: [1, 'dois', true] })", std::string(R"({"itens":[1,"dois",true]})")},
        // The page world, where the page API lives.
        {"typeof window.__VREL_DESKTOP__", std::string(R"("object")")},
    };
    for (auto const& test : cases) {
        std::optional<Result<std::string>> answer;
        bool on_main_thread = false;
        m_host.evaluate_script(ViewId::Tab, test.script, [&](Result<std::string> result) {
            on_main_thread = is_main_thread();
            answer = std::move(result);
        });
        ASSERT_TRUE(run_until([&] { return answer.has_value(); })) << test.script;
        EXPECT_EQ(*answer, test.answer) << test.script;
        EXPECT_TRUE(on_main_thread);
    }

    std::optional<Result<std::string>> thrown;
    m_host.evaluate_script(ViewId::Tab, "throw new Error('quebrou')",
                           [&](Result<std::string> result) { thrown = result; });
    EXPECT_FALSE(thrown.has_value()); // never inside the call
    ASSERT_TRUE(run_until([&] { return thrown.has_value(); }));
    ASSERT_FALSE(*thrown);
    EXPECT_NE(thrown->error().text.find("quebrou"), std::string::npos) << thrown->error().text;
}

TEST_F(Desktop, TheHostKnowsItsViewsAndTheEnginesProcesses) {
    start();
    ASSERT_TRUE(wait_until_loaded(bar()));
    EXPECT_TRUE(m_host.exists(ViewId::TabBar));
    EXPECT_FALSE(m_host.exists(ViewId::Tab));
    for (auto const& failed : {m_host.navigate(ViewId::Tab, "vrel://localhost/index.html"), m_host.show(ViewId::Tab),
                               m_host.hide(ViewId::Tab), m_host.focus(ViewId::Tab),
                               m_host.emit(ViewId::Tab, "desktop-tabs", "{}")})
        EXPECT_EQ(failed, fail("Janela ou visualização não encontrada"));
    ASSERT_NE(open_tab(m_host, *m_shell), nullptr);
    EXPECT_TRUE(m_host.exists(ViewId::Tab));
    auto processes = m_host.engine_process_ids();
    ASSERT_TRUE(processes);
    EXPECT_FALSE(processes->empty());
    for (auto pid : *processes) {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        EXPECT_TRUE(name.starts_with("WebKit")) << name;
    }
}

// The web views in the window, in the order GTK holds them (the bar's first).
void collect_web_views(GtkWidget* widget, std::vector<GtkWidget*>& views) {
    if (WEBKIT_IS_WEB_VIEW(widget)) {
        views.push_back(widget);
    } else if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr; child = child->next)
            collect_web_views(GTK_WIDGET(child->data), views);
        g_list_free(children);
    }
}

std::vector<GtkWidget*> web_views_in(GtkWindow* window) {
    std::vector<GtkWidget*> views;
    collect_web_views(GTK_WIDGET(window), views);
    return views;
}

std::string engine_address(GtkWidget* view) {
    char const* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view));
    return uri != nullptr ? uri : "";
}

// The tab's view starts with the bar, before the tab exists: under the bar and shown, on the tab's
// first page, with its web process, and nothing of it is told. The tab's creation takes that view
// as it stands, whether its page was still loading or long done: its commit and title are told
// then, never its load, and the tab's next load starts once that page has loaded, told as the
// view's first.
TEST_F(Desktop, TheTabsViewStartsUnseenWithTheBarOnItsFirstPageAndTheTabTakesItAsItStands) {
    enum class CreatedWhen { RightAway, AfterTheBarHasLoaded };
    auto const start_page = std::string("vrel://localhost/recovery.html");
    for (auto when : {CreatedWhen::RightAway, CreatedWhen::AfterTheBarHasLoaded}) {
        SCOPED_TRACE(when == CreatedWhen::RightAway ? "right away" : "after the bar has loaded");
        m_tab_view = tab_view_options(read_test_file("init_script.js"));
        start();
        auto const views = web_views_in(window());
        ASSERT_EQ(views.size(), std::size_t{2});
        GtkWidget* made_ahead = views[1];
        if (when == CreatedWhen::AfterTheBarHasLoaded) {
            ASSERT_TRUE(wait_until_loaded(bar()));
            // Loaded, with its title: WebKit may hand a page's title over after its load has finished.
            ASSERT_TRUE(run_until([&] {
                auto* engine_view = WEBKIT_WEB_VIEW(made_ahead);
                char const* title = webkit_web_view_get_title(engine_view);
                return engine_address(made_ahead) == start_page && !webkit_web_view_is_loading(engine_view) &&
                       title != nullptr && *title != '\0';
            }));
            ASSERT_TRUE(gtk_widget_get_mapped(made_ahead));
            auto const area = place_in_window(made_ahead, window());
            EXPECT_EQ(area.y, TAB_BAR_HEIGHT);
            EXPECT_EQ(area.height, 900 - TAB_BAR_HEIGHT);
        }
        EXPECT_FALSE(m_host.exists(ViewId::Tab));
        EXPECT_FALSE(m_host.committed_url(ViewId::Tab));
        auto const before = m_events.lines.size();
        for (auto const& line : m_events.lines)
            EXPECT_EQ(line.find(" tab-0"), std::string::npos) << line;

        auto const failure_form = std::string("vrel://localhost/recovery.html?recovery=1");
        ASSERT_TRUE(m_host.create_child_view(tab_view_options(read_test_file("init_script.js"))));
        auto* tab = m_shell->find_view(ViewId::Tab);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->widget(), made_ahead);
        if (when == CreatedWhen::AfterTheBarHasLoaded) {
            // Told within the creation, as the page stands.
            EXPECT_EQ(m_host.committed_url(ViewId::Tab), start_page);
            EXPECT_EQ(std::vector<std::string>(m_events.lines.begin() + static_cast<std::ptrdiff_t>(before),
                                               m_events.lines.end()),
                      std::vector<std::string>{"title tab-0 Vrel Quivra"});
        }
        ASSERT_TRUE(m_host.navigate(ViewId::Tab, failure_form));
        ASSERT_TRUE(run_until([&] { return m_host.committed_url(ViewId::Tab) == failure_form; }));
        ASSERT_TRUE(wait_until_loaded(*tab));
        EXPECT_TRUE(gtk_widget_get_visible(tab->widget()));
        EXPECT_EQ(call_script(tab->web_view(), "initialized.js", {}), "object");

        std::vector<std::string> loads;
        for (auto const& line : m_events.lines)
            if (line.starts_with("load tab-0"))
                loads.push_back(line);
        EXPECT_EQ(loads, (std::vector<std::string>{"load tab-0 started 1 " + failure_form,
                                                   "load tab-0 committed 1 " + failure_form,
                                                   "load tab-0 finished 1 " + failure_form}));
        EXPECT_NE(std::ranges::find(m_events.lines, "title tab-0 Vrel Quivra"), m_events.lines.end());
        TearDown();
        m_events.lines.clear();
    }
}

// A creation that asks for another page or script than the view made ahead gets a view of its own:
// the one made ahead makes way, and the new one loads as asked, its load told from its start.
TEST_F(Desktop, ATabViewAskedForWithAnotherScriptReplacesTheOneMadeAhead) {
    m_tab_view = tab_view_options();
    start();
    auto const views = web_views_in(window());
    ASSERT_EQ(views.size(), std::size_t{2});
    // Kept alive, so that no new view can take its address.
    auto const made_ahead = glib::retain(views[1]);
    ASSERT_TRUE(m_host.create_child_view(tab_view_options(read_test_file("init_script.js"))));
    auto* tab = m_shell->find_view(ViewId::Tab);
    ASSERT_NE(tab, nullptr);
    EXPECT_NE(tab->widget(), made_ahead.get());
    EXPECT_EQ(gtk_widget_get_parent(made_ahead.get()), nullptr);
    EXPECT_EQ(web_views_in(window()), (std::vector<GtkWidget*>{views[0], tab->widget()}));
    ASSERT_TRUE(wait_until_loaded(*tab));
    EXPECT_EQ(call_script(tab->web_view(), "initialized.js", {}), "object");
    EXPECT_EQ(m_events.lines_starting("load tab-0 started"),
              std::vector<std::string>{"load tab-0 started 1 vrel://localhost/recovery.html"});
}

TEST_F(Desktop, ACloseRequestIsKeptOrLetThroughAsDesktopEventsDecides) {
    start();
    m_events.next = nullptr;
    m_events.close_decision = CloseDecision::Keep;
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window())); }));
    ASSERT_TRUE(in_one_step(m_host, [&] { return m_host.request_close(); }));
    ASSERT_TRUE(run_until([&] { return !m_events.lines_starting("close ").empty(); }));
    run_until([] { return false; }, 1);
    EXPECT_TRUE(m_shell->main_window_open());

    m_events.close_decision = CloseDecision::Close;
    gtk_window_close(window()); // as the window manager's close button would
    ASSERT_TRUE(run_until([&] { return !m_shell->main_window_open(); }));
    EXPECT_EQ(m_events.lines_starting("close "), (std::vector<std::string>{"close quivra", "close quivra"}));
}

// GTK lays the tab view out: under the bar, TAB_BAR_HEIGHT logical pixels high, it takes the
// window's whole width and the rest of its height, whatever the window's size or scale, and before
// any tab exists nothing is there to lay out.
TEST_F(Desktop, TheTabViewFillsTheWindowBelowTheBarWhateverItsSizeOrScale) {
    start();
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window())); }));
    EXPECT_EQ(m_shell->find_view(ViewId::Tab), nullptr);
    auto* tab = open_tab(m_host, *m_shell);
    ASSERT_NE(tab, nullptr);
    auto const below_the_bar = [&] {
        int width = 0;
        int height = 0;
        gtk_window_get_size(window(), &width, &height);
        auto const bar_area = place_in_window(bar().widget(), window());
        auto const tab_area = place_in_window(tab->widget(), window());
        return bar_area.x == 0 && bar_area.y == 0 && bar_area.width == width && bar_area.height == TAB_BAR_HEIGHT &&
               tab_area.x == 0 && tab_area.y == TAB_BAR_HEIGHT && tab_area.width == width &&
               tab_area.height == height - TAB_BAR_HEIGHT;
    };
    auto const size_is = [&](int expected_width, int expected_height) {
        int width = 0;
        int height = 0;
        gtk_window_get_size(window(), &width, &height);
        return width == expected_width && height == expected_height;
    };
    EXPECT_TRUE(run_until([&] { return size_is(1366, 900) && below_the_bar(); }));
    gtk_window_resize(window(), 1000, 700);
    EXPECT_TRUE(run_until([&] { return size_is(1000, 700) && below_the_bar(); }));
    // The smallest the window gets.
    gtk_window_resize(window(), 300, 200);
    EXPECT_TRUE(run_until([&] { return size_is(800, 600) && below_the_bar(); }));

    // Twice the pixels per logical pixel: the same layout in logical pixels.
    gdk_x11_display_set_window_scale(gdk_display_get_default(), 2);
    bool const rescaled = run_until([&] { return gtk_widget_get_scale_factor(GTK_WIDGET(window())) == 2 && below_the_bar(); });
    gdk_x11_display_set_window_scale(gdk_display_get_default(), 1);
    EXPECT_TRUE(rescaled);
}

// The texts of the labels inside `widget`, in order.
void label_texts(GtkWidget* widget, std::vector<std::string>& texts) {
    if (GTK_IS_LABEL(widget))
        texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    else if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr; child = child->next)
            label_texts(GTK_WIDGET(child->data), texts);
        g_list_free(children);
    }
}

GtkWidget* open_menu(GtkWidget* window) {
    GList* menus = gtk_menu_get_for_attach_widget(window);
    GtkWidget* menu = nullptr;
    for (GList* item = menus; item != nullptr; item = item->next)
        if (gtk_widget_get_visible(GTK_WIDGET(item->data)))
            menu = GTK_WIDGET(item->data);
    return menu;
}

TEST_F(Desktop, AMenuPopsUpAtThePointerWithItsItemsAndReportsTheChosenOne) {
    start();
    m_events.next = nullptr;
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window())); }));
    ASSERT_TRUE(wait_until_loaded(bar()));
    pointer("mousemove 300 200");
    std::vector<MenuItem> items{{"desktop-back", "Voltar", "Alt+Left"},
                                {"desktop-reload", "Atualizar aba", "Ctrl+R"},
                                {"desktop-home", "Início", ""}};
    ASSERT_TRUE(in_one_step(m_host, [&] { return m_host.pop_up_menu(items); }));
    GtkWidget* menu = nullptr;
    ASSERT_TRUE(run_until([&] { return (menu = open_menu(GTK_WIDGET(window()))) != nullptr && gtk_widget_get_mapped(menu); }));

    std::vector<std::string> texts;
    label_texts(menu, texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"Voltar", "Alt+Left", "Atualizar aba", "Ctrl+R", "Início"}));
    // At the pointer: the menu's top left corner is where the pointer is.
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(menu)), &x, &y);
    EXPECT_NEAR(x, 300, 2);
    EXPECT_NEAR(y, 200, 2);

    GList* entries = gtk_container_get_children(GTK_CONTAINER(menu));
    gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), GTK_WIDGET(g_list_nth_data(entries, 1)), TRUE);
    g_list_free(entries);
    ASSERT_TRUE(run_until([&] { return open_menu(GTK_WIDGET(window())) == nullptr; }));
    EXPECT_EQ(m_events.lines_starting("menu "), std::vector<std::string>{"menu desktop-reload"});

    // Built anew for each pop-up.
    ASSERT_TRUE(m_host.pop_up_menu(items));
    ASSERT_TRUE(run_until([&] { return open_menu(GTK_WIDGET(window())) != nullptr; }));
    EXPECT_NE(open_menu(GTK_WIDGET(window())), menu);
    gtk_menu_shell_deactivate(GTK_MENU_SHELL(open_menu(GTK_WIDGET(window()))));
    ASSERT_TRUE(run_until([&] { return open_menu(GTK_WIDGET(window())) == nullptr; }));
    EXPECT_EQ(m_events.lines_starting("menu ").size(), 1U);
}

TEST_F(Desktop, TasksForTheMainThreadRunThereLaterAndFailOnceTheLoopHasEnded) {
    start();
    std::thread::id ran_on;
    bool ran = false;
    ASSERT_TRUE(on_worker([&] {
        return m_host.run_on_main([&] {
            ran_on = std::this_thread::get_id();
            ran = true;
        });
    }));
    ASSERT_TRUE(run_until([&] { return ran; }));
    EXPECT_EQ(ran_on, std::this_thread::get_id());

    // A question still open when the loop ends fails instead of waiting for ever.
    Result<bool> answer = true;
    std::atomic<bool> answered = false;
    std::thread worker([&] {
        answer = m_host.ask_question(Question{"Vrel Quivra", "Instalar agora?", "Instalar", "Depois", MessageKind::Information});
        answered = true;
    });
    ASSERT_TRUE(run_until([&] { return message_dialogs().size() == 1; }));
    m_host.detach();
    ASSERT_TRUE(run_until([&] { return answered.load(); }));
    worker.join();
    EXPECT_EQ(answer, fail("A janela já foi encerrada"));
    EXPECT_EQ(on_worker([&] { return m_host.ask_question(Question{}); }), fail("A janela já foi encerrada"));
    EXPECT_EQ(m_host.run_on_main([] {}), fail("A janela já foi encerrada"));
}

// A command's one round trip: a worker posts one step and waits for it, while the main thread runs
// it; once the loop has ended a step fails and never runs, and one still waiting fails then.
TEST_F(Desktop, AStepFromAWorkerRunsOnTheMainThreadAndFailsOnceTheLoopHasEnded) {
    start();
    std::thread::id ran_on;
    EXPECT_TRUE(on_worker([&] { return m_host.run_on_main_and_wait([&] { ran_on = std::this_thread::get_id(); }); }));
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    // On the main thread itself the step runs at once.
    bool ran_at_once = false;
    EXPECT_TRUE(m_host.run_on_main_and_wait([&] { ran_at_once = true; }));
    EXPECT_TRUE(ran_at_once);

    // A step asked for while the loop ends: this thread does not run the loop meanwhile, so the
    // step is still waiting when the loop ends (or, should the worker be slower, asked for after
    // the end); either way it fails and never runs, and its thread does not wait for ever.
    std::atomic<bool> late_step_ran = false;
    std::atomic<bool> asking = false;
    Result<void> late = {};
    std::atomic<bool> answered = false;
    std::thread worker([&] {
        asking = true;
        late = m_host.run_on_main_and_wait([&] { late_step_ran = true; });
        answered = true;
    });
    while (!asking.load())
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m_host.detach();
    ASSERT_TRUE(run_until([&] { return answered.load(); }));
    worker.join();
    EXPECT_EQ(late, fail("A janela já foi encerrada"));
    EXPECT_FALSE(late_step_ran.load());
    bool ran_after_the_end = false;
    EXPECT_EQ(on_worker([&] { return m_host.run_on_main_and_wait([&] { ran_after_the_end = true; }); }),
              fail("A janela já foi encerrada"));
    EXPECT_EQ(m_host.run_on_main_and_wait([&] { ran_after_the_end = true; }), fail("A janela já foi encerrada"));
    EXPECT_FALSE(ran_after_the_end);
}

// Window actions need a window manager to carry them out: this suite runs under openbox.
using DesktopUnderWindowManager = Desktop;

TEST_F(DesktopUnderWindowManager, TheWindowIsMinimizedMaximizedAndPutInFullScreenAsTheWindowManagerReports) {
    start();
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window())); }));
    auto state = [&] { return gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(window()))); };
    // GTK counts the window mapped once it asked for the map; the window manager takes its
    // requests only once it manages the window, which the server's map notice tells.
    ASSERT_TRUE(run_until([&] { return (state() & GDK_WINDOW_STATE_WITHDRAWN) == 0; }));
    EXPECT_EQ(m_host.maximized(), false);
    EXPECT_EQ(m_host.fullscreen(), false);

    ASSERT_TRUE(in_one_step(m_host, [&] { return m_host.set_maximized(true); }));
    ASSERT_TRUE(run_until([&] { return m_host.maximized() == true; }));
    ASSERT_TRUE(m_host.set_maximized(false));
    ASSERT_TRUE(run_until([&] { return m_host.maximized() == false; }));

    ASSERT_TRUE(in_one_step(m_host, [&] { return m_host.set_fullscreen(true); }));
    ASSERT_TRUE(run_until([&] { return m_host.fullscreen() == true; }));
    ASSERT_TRUE(m_host.set_fullscreen(false));
    ASSERT_TRUE(run_until([&] { return m_host.fullscreen() == false; }));

    ASSERT_TRUE(in_one_step(m_host, [&] { return m_host.minimize(); }));
    ASSERT_TRUE(run_until([&] { return (state() & GDK_WINDOW_STATE_ICONIFIED) != 0; }));
}

TEST_F(Desktop, AnExitRequestFromAWorkerEndsTheLoopWithItsCode) {
    start();
    std::thread worker([&] { m_host.request_exit(3); });
    EXPECT_EQ(m_shell->run(), 3);
    worker.join();
}

} // namespace
} // namespace vrel::shell::testing

int main(int argc, char** argv) {
    if (!vrel::shell::testing::start_test_program(argc, argv))
        return 1;
    return RUN_ALL_TESTS();
}
