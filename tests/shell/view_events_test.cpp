// What a web view of ours reports to DesktopEvents, with real WebKit views: navigations of the top
// frame (whose refusal keeps the page) and not of its subframes, except to addresses the engine
// cannot show, which any frame's are, with whether a person's click asked for them; new windows
// that never open, titles, the stages of each load with one number per load, and the end of its
// web process.

#include "files.h"
#include "shell_test_support.h"

#include "core/app/permissions.h"
#include "platform/glib/glib_handles.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <unistd.h>
#include <webkit2/webkit2.h>

namespace vrel::shell::testing {
namespace {

using Json = nlohmann::json;

constexpr char EVENTS_PAGE[] = "vrel://localhost/events.html";

using Shared = RecordingContext;
Shared* shared = nullptr;

// The other site's pages (tests/shell/pages), served by a scheme of its own.
void serve_other_site(WebKitURISchemeRequest* request, gpointer) noexcept {
    std::string path = webkit_uri_scheme_request_get_path(request);
    auto body = read_test_file(path.substr(path.find_last_of('/') + 1));
    auto stream = glib::adopt(g_memory_input_stream_new_from_data(g_memdup2(body.data(), body.size()),
                                                                  static_cast<gssize>(body.size()), g_free));
    webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(body.size()), "text/html");
}

// A person's click with the first button at (x, y) of the view, as GTK hands it to the widget.
void click(GtkWidget* widget, double x, double y) {
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
    for (auto type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        // The event holds a reference to its window, dropped when it is freed.
        std::unique_ptr<GdkEvent, decltype(&gdk_event_free)> event(gdk_event_new(type), gdk_event_free);
        event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
        event->button.send_event = TRUE;
        event->button.time = GDK_CURRENT_TIME;
        event->button.x = x;
        event->button.y = y;
        event->button.button = 1;
        gdk_event_set_device(event.get(), pointer);
        gtk_widget_event(widget, event.get());
    }
}

class ViewEvents : public ::testing::Test {
protected:
    bool has_line(std::string const& line) {
        auto const& lines = m_view.events().lines;
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    bool idle() { return !webkit_web_view_is_loading(m_view.view().web_view()); }

    TestView m_view{shared->context, shared->routing, ViewId::Tab};
};

TEST_F(ViewEvents, ARefusedTopFrameNavigationLeavesThePageAndAnAllowedOneLoads) {
    m_view.events().navigation_rule = [](std::string_view url) {
        return url.ends_with("?refused") ? NavigationDecision::Refuse : NavigationDecision::Allow;
    };
    m_view.load_url(EVENTS_PAGE);
    m_view.events().lines.clear();

    m_view.call("navigate.js", {{"url", "vrel://localhost/index.html?refused"}});
    ASSERT_TRUE(run_until([&] { return has_line("navigation tab-0 vrel://localhost/index.html?refused") && idle(); }));
    // Time for a commit that must not come.
    run_until([] { return false; }, 1);
    EXPECT_EQ(m_view.view().committed_url(), EVENTS_PAGE);
    // The refused load started and ended without a document.
    EXPECT_EQ(m_view.events().lines_starting("load "),
              (std::vector<std::string>{"load tab-0 started 2 vrel://localhost/events.html",
                                        "load tab-0 finished 2 vrel://localhost/events.html"}));

    m_view.call("navigate.js", {{"url", "vrel://localhost/index.html?allowed"}});
    ASSERT_TRUE(run_until([&] { return m_view.view().committed_url() == "vrel://localhost/index.html?allowed"; }));
    EXPECT_EQ(m_view.events().lines_starting("navigation "),
              (std::vector<std::string>{"navigation tab-0 vrel://localhost/index.html?refused",
                                        "navigation tab-0 vrel://localhost/index.html?allowed"}));
}

// A handler that throws must not unwind into WebKit: the navigation counts as refused, and one
// diagnostic line says which callback failed.
TEST_F(ViewEvents, AThrowingNavigationHandlerRefusesWithOneDiagnosticLine) {
    m_view.events().navigation_rule = [](std::string_view url) {
        if (url.ends_with("?throws"))
            throw std::runtime_error("handler failed");
        return NavigationDecision::Allow;
    };
    m_view.load_url(EVENTS_PAGE);
    m_view.events().lines.clear();

    ::testing::internal::CaptureStderr();
    m_view.call("navigate.js", {{"url", "vrel://localhost/index.html?throws"}});
    ASSERT_TRUE(run_until([&] { return has_line("navigation tab-0 vrel://localhost/index.html?throws") && idle(); }));
    // Time for a commit that must not come.
    run_until([] { return false; }, 1);
    std::string const written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(m_view.view().committed_url(), EVENTS_PAGE);
    EXPECT_NE(written.find("[Vrel Quivra] Falha inesperada ao tratar decide-policy\n"), std::string::npos) << written;
}

TEST_F(ViewEvents, SubframeNavigationsAreNotPutToDesktopEvents) {
    m_view.events().navigation_rule = [](std::string_view url) {
        return url.find("frame") != std::string_view::npos ? NavigationDecision::Refuse : NavigationDecision::Allow;
    };
    m_view.load_url(EVENTS_PAGE);
    EXPECT_EQ(m_view.call("navigate_frame.js", {{"url", "vrel://localhost/index.html?frame-again"}}),
              "vrel://localhost/index.html?frame-again");
    EXPECT_EQ(m_view.events().lines_starting("navigation "),
              std::vector<std::string>{"navigation tab-0 vrel://localhost/events.html"});
}

TEST_F(ViewEvents, AnAddressTheEngineCannotShowIsPutToDesktopEventsAndThePageStays) {
    m_view.load_url(EVENTS_PAGE);
    m_view.call("navigate.js", {{"url", "mailto:suporte@vrel.com.br"}});
    ASSERT_TRUE(run_until([&] { return has_line("navigation tab-0 mailto:suporte@vrel.com.br") && idle(); }));
    run_until([] { return false; }, 1);
    EXPECT_EQ(m_view.view().committed_url(), EVENTS_PAGE);
    EXPECT_STREQ(webkit_web_view_get_uri(m_view.view().web_view()), EVENTS_PAGE);
}

TEST_F(ViewEvents, AnyFramesTimerAsksForAddressesTheEngineCannotShowWithoutAPersonsGesture) {
    // A frame of another site, a sandboxed srcdoc frame and a data: frame each send themselves to
    // a mailto: or tel: address from a timer.
    auto for_the_system = [&] {
        std::vector<std::string> found;
        for (auto const& line : m_view.events().navigation_sources)
            if (line.starts_with("mailto:") || line.starts_with("tel:"))
                found.push_back(line);
        std::ranges::sort(found);
        return found;
    };
    m_view.load_url("vrel://localhost/frames_to_system.html");
    ASSERT_TRUE(run_until([&] { return for_the_system().size() == 3; })) << ::testing::PrintToString(for_the_system());
    EXPECT_EQ(for_the_system(), (std::vector<std::string>{
                                    "mailto:dados@vrel.com.br any_frame no_gesture",
                                    "mailto:quadro@vrel.com.br any_frame no_gesture",
                                    "tel:+5511900000001 any_frame no_gesture",
                                }));
    // The top frame's own document, when its response arrived.
    EXPECT_EQ(m_view.events().navigation_sources.front(),
              "vrel://localhost/frames_to_system.html top_frame no_gesture");
    EXPECT_EQ(m_view.view().committed_url(), "vrel://localhost/frames_to_system.html");
}

TEST_F(ViewEvents, APersonsClickOnAMailLinkInAFrameIsReportedAsTheirGesture) {
    m_view.events().navigation_rule = [](std::string_view url) {
        return url.starts_with("mailto:") ? NavigationDecision::Refuse : NavigationDecision::Allow;
    };
    m_view.load_url("vrel://localhost/frame_link.html");
    ASSERT_EQ(m_view.call("frame_loaded.js", {}), "loaded");
    click(m_view.view().widget(), 100, 100);
    ASSERT_TRUE(run_until([&] { return has_line("navigation tab-0 mailto:clique@vrel.com.br"); }));
    EXPECT_EQ(m_view.events().navigation_sources.back(), "mailto:clique@vrel.com.br any_frame gesture");
}

TEST_F(ViewEvents, NewWindowsAreReportedAndNeverOpened) {
    // Pages open windows only on a person's gesture; the test has none to give.
    webkit_settings_set_javascript_can_open_windows_automatically(
        webkit_web_view_get_settings(m_view.view().web_view()), TRUE);
    m_view.load_url(EVENTS_PAGE);
    GList* before = gtk_window_list_toplevels();
    auto windows_before = g_list_length(before);
    g_list_free(before);

    EXPECT_EQ(m_view.call("open_windows.js", {}), "null");
    ASSERT_TRUE(run_until([&] { return m_view.events().lines_starting("new_window ").size() == 2; }));
    run_until([] { return false; }, 1);
    EXPECT_EQ(m_view.events().lines_starting("new_window "),
              (std::vector<std::string>{"new_window tab-0 vrel://localhost/index.html?open",
                                        "new_window tab-0 vrel://localhost/index.html?blank"}));
    GList* after = gtk_window_list_toplevels();
    EXPECT_EQ(g_list_length(after), windows_before);
    g_list_free(after);
    EXPECT_EQ(m_view.view().committed_url(), EVENTS_PAGE);
}

TEST_F(ViewEvents, TitlesAreReported) {
    m_view.load_url(EVENTS_PAGE);
    ASSERT_TRUE(run_until([&] { return has_line("title tab-0 Página de eventos"); }));
    m_view.call("set_title.js", {{"title", "Pedidos — Quivra"}});
    ASSERT_TRUE(run_until([&] { return has_line("title tab-0 Pedidos — Quivra"); }));
}

TEST_F(ViewEvents, EachLoadIsNumberedAndItsStagesCarryItsNumberAndTheViewsAddress) {
    m_view.load_url(EVENTS_PAGE);
    m_view.load_url("vrel://localhost/index.html?second");
    // A load that fails (nothing is served at this host) still finishes, without a commit, and
    // leaves the page shown as it was: the view's address is that page's again when it ends.
    m_view.load_url("vrel://elsewhere/index.html");
    EXPECT_EQ(m_view.events().lines_starting("load "),
              (std::vector<std::string>{
                  "load tab-0 started 1 vrel://localhost/events.html",
                  "load tab-0 committed 1 vrel://localhost/events.html",
                  "load tab-0 finished 1 vrel://localhost/events.html",
                  "load tab-0 started 2 vrel://localhost/index.html?second",
                  "load tab-0 committed 2 vrel://localhost/index.html?second",
                  "load tab-0 finished 2 vrel://localhost/index.html?second",
                  "load tab-0 started 3 vrel://elsewhere/index.html",
                  "load tab-0 finished 3 vrel://localhost/index.html?second",
              }));
    EXPECT_EQ(m_view.view().committed_url(), "vrel://localhost/index.html?second");
}

// The view's address as the engine has it: for a warm page, which tells nothing, the only sign of
// where it stands.
std::string engine_address(DesktopView& view) {
    char const* uri = webkit_web_view_get_uri(view.web_view());
    return uri != nullptr ? uri : "";
}

// How the page's open_quivra is answered: refused by the permission table for a page at no
// address, or passed on to the command layer (which, recording only the bar's commands here,
// knows no such command) for the local page it is.
std::string open_quivra_answer(TestView& view) {
    auto const answer = Json::parse(view.call("invoke.js", {{"command", "open_quivra"}, {"args", "{}"}}));
    return answer.value("error", "");
}

constexpr char REFUSED_BY_THE_TABLE[] = "Command open_quivra not allowed by ACL";
constexpr char PASSED_ON[] = "Command open_quivra not found";

// Before its owner takes it, a warm view tells nothing of its page and goes nowhere else: the
// page's own navigation and its window are refused untold, and its requests are refused as those
// of a view without a document. Taken, the page stays as it is (no new load: what the page set is
// still there) and its commit and title are told then; from there on the view tells everything,
// and its next load is its first.
TEST_F(ViewEvents, AWarmPageIsToldNothingOfUntilTakenAndThenAsItStandsWithoutLoadingAgain) {
    auto& view = m_view.view();
    view.warm_up(EVENTS_PAGE);
    ASSERT_TRUE(run_until([&] { return engine_address(view) == EVENTS_PAGE && idle(); }));
    EXPECT_EQ(m_view.call("set_title.js", {{"title", "Conectando"}}), "Conectando");
    m_view.call("navigate.js", {{"url", "vrel://localhost/index.html?elsewhere"}});
    EXPECT_EQ(m_view.call("open_windows.js", {}), "null");
    EXPECT_EQ(open_quivra_answer(m_view), REFUSED_BY_THE_TABLE);
    // Time for a navigation or a window that must not come.
    run_until([] { return false; }, 1);
    EXPECT_EQ(engine_address(view), EVENTS_PAGE);
    EXPECT_EQ(view.committed_url(), "");
    EXPECT_EQ(m_view.events().lines, std::vector<std::string>{});

    view.take_warm_page();
    EXPECT_EQ(m_view.events().lines, std::vector<std::string>{"title tab-0 Conectando"});
    EXPECT_EQ(view.committed_url(), EVENTS_PAGE);
    EXPECT_EQ(open_quivra_answer(m_view), PASSED_ON);
    run_until([] { return false; }, 1);
    EXPECT_EQ(m_view.events().lines_starting("load "), std::vector<std::string>{});

    m_view.events().lines.clear();
    m_view.load_url("vrel://localhost/index.html?next");
    EXPECT_EQ(m_view.events().lines_starting("load "),
              (std::vector<std::string>{"load tab-0 started 1 vrel://localhost/index.html?next",
                                        "load tab-0 committed 1 vrel://localhost/index.html?next",
                                        "load tab-0 finished 1 vrel://localhost/index.html?next"}));
}

// Taken while it still loads, the warm page is not replaced before it has loaded: a load asked for
// meanwhile starts then, as the view's first told load, and the page's commit and title are told
// as they come.
TEST_F(ViewEvents, ALoadAskedForWhileTheTakenWarmPageLoadsStartsOnceThatPageHasLoaded) {
    auto& view = m_view.view();
    view.warm_up(EVENTS_PAGE);
    view.take_warm_page();
    view.load("vrel://localhost/index.html?next");
    ASSERT_TRUE(run_until([&] { return view.committed_url() == "vrel://localhost/index.html?next" && idle(); }));
    EXPECT_TRUE(has_line("title tab-0 Página de eventos"));
    EXPECT_EQ(m_view.events().lines_starting("load "),
              (std::vector<std::string>{"load tab-0 started 1 vrel://localhost/index.html?next",
                                        "load tab-0 committed 1 vrel://localhost/index.html?next",
                                        "load tab-0 finished 1 vrel://localhost/index.html?next"}));
}

// The pids of the program's WebKit web processes.
std::vector<pid_t> web_processes() {
    std::vector<pid_t> found;
    for (auto const& entry : std::filesystem::directory_iterator("/proc")) {
        auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process may end between the listing and the reading: its text is then empty.
        auto text = test::read_file(entry.path() / "stat");
        auto close = text.rfind(')');
        if (close == std::string::npos || text.find("(WebKitWebProces") == std::string::npos)
            continue;
        pid_t parent = 0;
        char state = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == ::getpid())
            found.push_back(std::stoi(entry.path().filename().string()));
    }
    return found;
}

TEST_F(ViewEvents, TheEndOfTheViewsWebProcessIsReported) {
    m_view.load_url(EVENTS_PAGE);
    auto processes = web_processes();
    ASSERT_FALSE(processes.empty());
    for (auto pid : processes)
        ::kill(pid, SIGKILL);
    ASSERT_TRUE(run_until([&] { return has_line("process_ended tab-0"); }));
}

// A warm page whose web process ended before its owner took it served nobody: nothing is told of
// that end, and the owner gets the page loaded anew, as the view's first load.
TEST_F(ViewEvents, AWarmPageWhoseWebProcessEndedIsLoadedAnewWhenTaken) {
    auto& view = m_view.view();
    bool ended = false;
    glib::SignalConnection terminated(
        view.web_view(), g_signal_connect_swapped(view.web_view(), "web-process-terminated",
                                                  G_CALLBACK(+[](bool* flag) noexcept { *flag = true; }), &ended));
    view.warm_up(EVENTS_PAGE);
    ASSERT_TRUE(run_until([&] { return engine_address(view) == EVENTS_PAGE && idle(); }));
    for (auto pid : web_processes())
        ::kill(pid, SIGKILL);
    ASSERT_TRUE(run_until([&] { return ended; }));

    view.take_warm_page();
    ASSERT_TRUE(run_until([&] { return view.committed_url() == EVENTS_PAGE && idle(); }));
    EXPECT_FALSE(has_line("process_ended tab-0"));
    EXPECT_EQ(m_view.events().lines_starting("load "),
              (std::vector<std::string>{"load tab-0 started 1 vrel://localhost/events.html",
                                        "load tab-0 committed 1 vrel://localhost/events.html",
                                        "load tab-0 finished 1 vrel://localhost/events.html"}));
}

} // namespace
} // namespace vrel::shell::testing

int main(int argc, char** argv) {
    if (!vrel::shell::testing::start_test_program(argc, argv))
        return 1;
    vrel::shell::testing::Shared shared;
    vrel::shell::testing::shared = &shared;
    webkit_web_context_register_uri_scheme(shared.context.get(), vrel::shell::testing::OTHER_SITE_SCHEME,
                                           vrel::shell::testing::serve_other_site, nullptr, nullptr);
    return RUN_ALL_TESTS();
}
