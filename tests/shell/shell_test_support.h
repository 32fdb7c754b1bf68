#pragma once
// Support for the shell tests: real WebKit views on the test's own display, pages from
// tests/shell/pages, a second custom scheme that plays another site, and bounded waits on the
// main loop (a wait that runs out fails the test; nothing sleeps).

#include "core/app/permissions.h"
#include "core/ground/desktop_events.h"
#include "platform/url/guri_url_reader.h"
#include "shell/command_routing.h"
#include "shell/desktop_view.h"
#include "shell/web_context.h"

#include <functional>

typedef struct _WebKitWebView WebKitWebView;
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vrel::shell::testing {

inline constexpr char WEB_SYSTEM_ORIGIN[] = "https://quivra.vrel.com.br";
// Scheme and host of the "other site" the tests load frames from.
inline constexpr char OTHER_SITE_SCHEME[] = "vreltest";

std::string read_test_file(std::string const& name);

// The start of a test program's main: the main thread, GoogleTest and GTK on the test's display
// (run_with_display.sh gives one); false, with a word on standard error, when there is none.
bool start_test_program(int& argc, char** argv);

// Iterates the main loop until `done` holds; false when `max_seconds` pass first.
bool run_until(std::function<bool()> const& done, unsigned max_seconds = 30);

// Records what reached the command layer and answers it: "tabs_snapshot" and "tabs_action"
// resolve with an echo of the call, every other name is unknown to it. A call's page URL is the
// one the permission table judged it by: the shell hands a request on in the same main-thread
// step in which it was admitted.
struct RecordingCommands {
    struct Call {
        std::string command;
        std::string arguments_json;
        std::string label;
        std::string page_url;
    };
    std::vector<Call> calls;
    // The real permission table, which remembers the page URL it was asked about.
    Result<CommandRow const*> admit(std::string_view command, std::string_view label, std::string_view page_url);
    bool invoke(IncomingCommand command);

private:
    platform::GUriUrlReader m_urls;
    std::string m_judged_page_url;
};

// The process-wide pieces of the tests with views of their own: one context, as in the program,
// serving tests/shell/pages at the local origin, and a routing that admits calls by the real
// permission table and records them in `commands` instead of running them.
struct RecordingContext {
    RecordingCommands commands;
    CommandRouting routing{
        [this](std::string_view command, std::string_view label, std::string_view page_url) {
            return commands.admit(command, label, page_url);
        },
        [this](CommandRow const&, IncomingCommand command) { return commands.invoke(std::move(command)); },
        command_not_found_text,
    };
    WebContext context = WebContext::create(std::nullopt, [](std::string_view path) {
        auto name = std::string(path.substr(path.find_last_of('/') + 1));
        auto type = name.ends_with(".js") ? "text/javascript" : "text/html";
        return LocalPage{read_test_file(name.empty() ? "index.html" : name), type, std::nullopt};
    });
};

// Records every window and view event as one line of text, in order, and answers: navigations
// and closes by its rules (allowed, closed by default), or as `next` answers when one is given
// (`next` also receives every event). A view is written by its label, the main window by the
// tab bar's. What a navigation's source says is kept beside the lines.
//   "navigation <label> <url>"   "new_window <label> <url>"   "title <label> <title>"
//   "load <label> started|committed|finished <id> <url>"       "process_ended <label>"
//   "close quivra"   "menu <item id>"
class RecordingEvents final : public DesktopEvents {
public:
    std::function<NavigationDecision(std::string_view url)> navigation_rule;
    CloseDecision close_decision = CloseDecision::Close;
    DesktopEvents* next = nullptr;
    std::vector<std::string> lines;
    // Each navigation's address with its source, as "<url> top_frame|any_frame gesture|no_gesture".
    std::vector<std::string> navigation_sources;

    // The lines that begin with `prefix`.
    std::vector<std::string> lines_starting(std::string const& prefix) const;

    NavigationDecision navigation_requested(ViewId view, std::string_view url, NavigationSource source) override;
    void new_window_requested(ViewId view, std::string_view url) override;
    void title_changed(ViewId view, std::string_view title) override;
    void load_changed(ViewId view, LoadEvent event, std::string_view url, std::uint64_t navigation_id) override;
    void web_process_ended(ViewId view) override;
    CloseDecision close_requested() override;
    void menu_item_chosen(std::string_view item_id) override;
};

// Runs the function body in tests/shell/pages/`script` in the view's top frame with string
// arguments, and returns the string it resolves with. The page world, or the script world named
// `world`.
std::string call_script(WebKitWebView* view, std::string const& script, std::map<std::string, std::string> const& arguments,
                        char const* world = nullptr);

// Waits until the view has committed a document and is done loading.
bool wait_until_loaded(DesktopView const& view);

// One web view of ours in a window of its own on the test display.
class TestView {
public:
    TestView(WebContext const& context, CommandRouting const& routing, ViewId view);
    ~TestView();

    DesktopView& view() { return *m_view; }
    RecordingEvents& events() { return m_events; }
    // Loads and waits until the load has finished.
    void load_url(std::string const& url);
    void load_html(std::string const& html, std::string const& base_url);
    // Runs the function body in tests/shell/pages/`script` in the page's world with string
    // arguments, and returns the string it resolves with.
    std::string call(std::string const& script, std::map<std::string, std::string> const& arguments);

private:
    void wait_for_load();
    RecordingEvents m_events;
    std::unique_ptr<DesktopView> m_view;
    GtkWidget* m_window;
    bool m_loaded = false;
    gulong m_load_handler = 0;
};

} // namespace vrel::shell::testing
