/*
 * Test helpers that drive real WebKit views on the GLib main loop. Every bounded wait goes through
 * run_until, which turns the default main context until a predicate holds or a seconds timer marks
 * the deadline; TestView, wait_until_loaded and call_script all wait this way. RecordingCommands
 * sits between CommandRouting and the real permission table: it remembers the page URL each
 * admission was judged by so that invoke can record it, and it answers accepted calls from a
 * detached thread. RecordingEvents writes each DesktopEvents callback as one text line and can
 * forward to next. start_test_program must run before any view is made, so that the main thread is
 * adopted and GTK has a display.
 */
#include "shell_test_support.h"

#include "platform/glib/glib_handles.h"
#include "shell/main_thread.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <memory>
#include <sstream>
#include <thread>
#include <webkit2/webkit2.h>

namespace vrel::shell::testing {

// Reads the file from SHELL_TEST_PAGES_DIR as raw bytes; a missing file leaves the stream failed,
// so the result is an empty string rather than an error.
std::string read_test_file(std::string const& name) {
    std::ifstream input(std::string(SHELL_TEST_PAGES_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
}

// adopt_main_thread comes first so the calling thread is recorded as the main thread; a false
// return means GTK found no display, and the test's main then exits with 1.
bool start_test_program(int& argc, char** argv) {
    adopt_main_thread();
    ::testing::InitGoogleTest(&argc, argv);
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "no display: run this test through run_with_display.sh\n");
        return false;
    }
    return true;
}

// Each g_main_context_iteration blocks until some source fires, so the seconds timer both sets
// expired and guarantees a wake-up at the deadline.
bool run_until(std::function<bool()> const& done, unsigned max_seconds) {
    bool expired = false;
    guint timer = g_timeout_add_seconds(
        max_seconds, [](gpointer flag) -> gboolean { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; }, &expired);
    // Conditions that other threads change wake no main loop: look again now and then.
    guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    // Checked once before iterating, so a condition that already holds returns at once without
    // touching the loop.
    bool met = done();
    while (!met && !expired) {
        g_main_context_iteration(nullptr, TRUE);
        met = done();
    }
    // The tick is always removed; the timer only when it has not fired, because a source that
    // returned G_SOURCE_REMOVE is already gone and g_source_remove warns on an id it cannot find.
    g_source_remove(tick);
    if (!expired)
        g_source_remove(timer);
    return met;
}

// Stores the URL before delegating, so invoke records the URL of the most recent admission, not
// necessarily that of its own call if steps interleaved.
Result<CommandRow const*> RecordingCommands::admit(std::string_view command, std::string_view label,
                                                   std::string_view page_url) {
    m_judged_page_url = page_url;
    return admit_command(m_urls, command, label, page_url);
}

// Any other name returns false without being recorded.
bool RecordingCommands::invoke(IncomingCommand command) {
    if (command.command != "tabs_snapshot" && command.command != "tabs_action")
        return false;
    calls.push_back({command.command, command.arguments_json, std::string(view_label(command.caller)), m_judged_page_url});
    // Answered later and from another thread, as a worker would.
    std::thread([reply = command.reply, name = command.command, arguments = command.arguments_json] {
        reply.resolve(R"({"command":")" + name + R"(","args":)" + arguments + "}");
    }).detach();
    return true;
}

std::vector<std::string> RecordingEvents::lines_starting(std::string const& prefix) const {
    std::vector<std::string> found;
    for (auto const& line : lines)
        if (line.starts_with(prefix))
            found.push_back(line);
    return found;
}

// The decision comes from next when set, else from navigation_rule, else Allow; a top-frame source
// without a gesture at url x is kept as "x top_frame no_gesture".
NavigationDecision RecordingEvents::navigation_requested(ViewId view, std::string_view url, NavigationSource source) {
    lines.push_back("navigation " + std::string(view_label(view)) + " " + std::string(url));
    navigation_sources.push_back(std::string(url) + (source.top_frame ? " top_frame" : " any_frame") +
                                 (source.user_gesture ? " gesture" : " no_gesture"));
    if (next != nullptr)
        return next->navigation_requested(view, url, source);
    return navigation_rule ? navigation_rule(url) : NavigationDecision::Allow;
}

void RecordingEvents::new_window_requested(ViewId view, std::string_view url) {
    lines.push_back("new_window " + std::string(view_label(view)) + " " + std::string(url));
    if (next != nullptr)
        next->new_window_requested(view, url);
}

void RecordingEvents::title_changed(ViewId view, std::string_view title) {
    lines.push_back("title " + std::string(view_label(view)) + " " + std::string(title));
    if (next != nullptr)
        next->title_changed(view, title);
}

void RecordingEvents::load_changed(ViewId view, LoadEvent event, std::string_view url, std::uint64_t navigation_id) {
    // Any event other than Started or Committed is written as "finished".
    char const* stage = event == LoadEvent::Started ? "started" : event == LoadEvent::Committed ? "committed" : "finished";
    lines.push_back("load " + std::string(view_label(view)) + " " + stage + " " + std::to_string(navigation_id) + " " +
                    std::string(url));
    if (next != nullptr)
        next->load_changed(view, event, url, navigation_id);
}

void RecordingEvents::web_process_ended(ViewId view) {
    lines.push_back("process_ended " + std::string(view_label(view)));
    if (next != nullptr)
        next->web_process_ended(view);
}

// Uses TAB_BAR_LABEL because a close concerns the main window, not a view.
CloseDecision RecordingEvents::close_requested() {
    lines.push_back("close " + std::string(TAB_BAR_LABEL));
    return next != nullptr ? next->close_requested() : close_decision;
}

void RecordingEvents::menu_item_chosen(std::string_view item_id) {
    lines.push_back("menu " + std::string(item_id));
    if (next != nullptr)
        next->menu_item_chosen(item_id);
}

// m_events is declared before m_view, so it is already constructed when DesktopView::create
// receives a reference to it.
TestView::TestView(WebContext const& context, CommandRouting const& routing, ViewId view)
    : m_view(DesktopView::create(context, routing, m_events, view)), m_window(gtk_offscreen_window_new()) {
    gtk_window_set_default_size(GTK_WINDOW(m_window), 640, 480);
    gtk_container_add(GTK_CONTAINER(m_window), m_view->widget());
    gtk_widget_show_all(m_window);
    // Only WEBKIT_LOAD_FINISHED sets m_loaded; load_url and load_html clear the flag before
    // starting, so a wait ends on that load's finish, not an earlier one.
    m_load_handler = g_signal_connect(m_view->web_view(), "load-changed",
                                      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer loaded) {
                                          if (event == WEBKIT_LOAD_FINISHED)
                                              *static_cast<bool*>(loaded) = true;
                                      }),
                                      &m_loaded);
}

// The handler writes into m_loaded, so it is disconnected before this object goes away.
TestView::~TestView() {
    g_signal_handler_disconnect(m_view->web_view(), m_load_handler);
    gtk_widget_destroy(m_window);
}

void TestView::wait_for_load() {
    // ASSERT_TRUE inside a void helper returns only from this helper, so the calling test carries
    // on after the failure is recorded.
    ASSERT_TRUE(run_until([&] { return m_loaded; })) << "the page did not load";
}

void TestView::load_url(std::string const& url) {
    m_loaded = false;
    m_view->load(url);
    wait_for_load();
}

void TestView::load_html(std::string const& html, std::string const& base_url) {
    m_loaded = false;
    webkit_web_view_load_html(m_view->web_view(), html.c_str(), base_url.c_str());
    wait_for_load();
}

std::string TestView::call(std::string const& script, std::map<std::string, std::string> const& arguments) {
    return call_script(m_view->web_view(), script, arguments);
}

bool wait_until_loaded(DesktopView const& view) {
    // A committed URL is required as well, so a view that has not begun loading is not taken as
    // loaded.
    return run_until([&] { return !view.committed_url().empty() && !webkit_web_view_is_loading(view.web_view()); });
}

std::string call_script(WebKitWebView* view, std::string const& script, std::map<std::string, std::string> const& arguments,
                        char const* world) {
    // The arguments become a string-valued a{sv} dictionary, whose keys WebKit exposes to the
    // function body as parameter names.
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    for (auto const& [name, value] : arguments)
        g_variant_builder_add(&builder, "{sv}", name.c_str(), g_variant_new_string(value.c_str()));
    struct Outcome {
        bool done = false;
        std::string text;
    };
    // Shared with the callback, which may come after a wait that ran out.
    auto outcome = std::make_shared<Outcome>();
    auto body = read_test_file(script);
    // The script's name doubles as the source URI, so script errors name the file.
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, g_variant_builder_end(&builder), world, script.c_str(), nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes ownership of the heap-allocated shared_ptr passed as user data and deletes it
            // on return, keeping Outcome alive until both the wait and this callback are done.
            std::unique_ptr<std::shared_ptr<Outcome>> holder(static_cast<std::shared_ptr<Outcome>*>(data));
            auto& outcome = **holder;
            GError* raw_error = nullptr;
            auto value = glib::adopt(
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &raw_error));
            glib::GErrorPtr error(raw_error);
            // On failure the value is null and error holds the reason, giving text such as "script
            // failed: <message>".
            if (!value)
                outcome.text = std::string("script failed: ") + error->message;
            else
                outcome.text = glib::GCharPtr(jsc_value_to_string(value.get())).get();
            outcome.done = true;
        },
        new std::shared_ptr<Outcome>(outcome));
    // A timeout records a failure but still returns the text gathered so far, empty when nothing
    // arrived.
    EXPECT_TRUE(run_until([&] { return outcome->done; })) << script << " did not settle";
    return outcome->text;
}

} // namespace vrel::shell::testing
