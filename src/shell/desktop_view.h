#pragma once
// One web view of ours, the shell's record of it: its id (ViewId), its label (the view's name in the
// page channel, converted from the id once, here) and its end of the command channel.
//
// Each view has its own WebKitUserContentManager, so the manager that delivers a message names
// the sending view: the label is never read from the message. The message handler lives in an
// isolated script world whose bridge is injected into the top frame only, and the page-facing
// `window.__VREL_DESKTOP__` reaches it through DOM events; a subframe has neither. A request is
// checked against the permission table on the view's label and the URL of the document last
// committed in the view (not a navigation still pending), then handed to the command layer or,
// for the three framework commands, handled here.
//
// Every navigation, new-window, load, title and process event of the view goes to DesktopEvents,
// under the view's id, which decides; the view only applies the answer. WebKitGTK does not say
// which frame a navigation action is for, so the top frame's navigations are put to DesktopEvents
// where WebKit names the top frame: when the response of its new document arrives (a refused one
// is dropped and the page stays; its request has been sent by then). Navigations to an address the
// engine cannot show at all (mailto:, tel:, another application's scheme, which never get a
// response) are put to it before any load starts, whichever frame asked, with whether a person's
// click or key started them. A subframe's navigation to an address the engine shows is not asked
// about.
//
// Main thread only, like every GTK and WebKit object.

#include "core/app/desktop_events.h"
#include "core/app/view_id.h"
#include "platform/glib/glib_handles.h"
#include "shell/command_routing.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _JSCValue JSCValue;
typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;
typedef struct _WebKitNavigationPolicyDecision WebKitNavigationPolicyDecision;
typedef struct _WebKitResponsePolicyDecision WebKitResponsePolicyDecision;
typedef struct _GdkEventButton GdkEventButton;
typedef struct _GError GError;

namespace vrel::shell {

class WebContext;

// The largest request (command name and argument text) the channel takes, far above every
// legitimate argument: a larger one is refused with REQUEST_TOO_LARGE_TEXT before it is parsed.
inline constexpr std::size_t MAX_REQUEST_BYTES = 4 * 1024 * 1024;
inline constexpr char REQUEST_TOO_LARGE_TEXT[] = "Desktop request too large (more than 4 MiB)";
// A message that is not the bridge's one string, or did not arrive whole.
inline constexpr char INVALID_REQUEST_TEXT[] = "Invalid desktop request";

// The last mouse button press the view received, for window dragging.
struct ButtonPress {
    unsigned button = 0;
    int x_root = 0;
    int y_root = 0;
    std::uint32_t time = 0;
};

class DesktopView {
public:
    // The web view `view`. `routing` and `events` must outlive it.
    static std::unique_ptr<DesktopView> create(WebContext const& context, CommandRouting const& routing,
                                               DesktopEvents& events, ViewId view);
    ~DesktopView();
    DesktopView(DesktopView const&) = delete;
    DesktopView& operator=(DesktopView const&) = delete;

    GtkWidget* widget() const noexcept;
    WebKitWebView* web_view() const noexcept { return m_view.get(); }
    ViewId id() const noexcept { return m_id; }
    // The view's label, as the page channel and the permission table name it.
    std::string const& label() const noexcept { return m_label; }
    // The URL of the document committed in the view; empty before the first commit.
    std::string const& committed_url() const noexcept { return m_committed_url; }

    // Main thread. Loads `url`; while the view warms up, once that has ended.
    void load(std::string const& url);
    // Main thread. Starts the view's web process with an empty document of which nothing is told
    // (no event, no policy question, no committed URL), so that the first real load does not wait
    // for a process to start. Call it before anything else is loaded; loads asked for meanwhile
    // start, in order, when the empty one has ended.
    void warm_up();
    // Main thread. Called after every committed document, with the view.
    void set_commit_observer(std::function<void(DesktopView const&)> observer) { m_commit_observer = std::move(observer); }

    // Adds a script that runs in the page world of every top-frame document, at its start,
    // after the page-facing channel.
    void add_initialization_script(std::string const& source);

    // Delivers `event` with the payload (JSON text, UTF-8) to the top frame's listeners, when the
    // document there listens to it; otherwise does nothing. The payload's text is handed to WebKit
    // as it is, without a copy.
    void emit(std::string const& event, std::string payload_json);
    bool listens_to(std::string_view event) const;

private:
    DesktopView(CommandRouting const& routing, DesktopEvents& events, ViewId view);
    void connect_signals();

    friend struct DesktopViewSignals;
    void handle_script_message(JSCValue* message, WebKitScriptMessageReply* reply);
    void handle_load_changed(int event);
    bool handle_load_failed(char const* failing_uri, GError const* error);
    void handle_load_committed();
    bool handle_decide_policy(WebKitPolicyDecision* decision, int type);
    bool handle_response_policy(WebKitResponsePolicyDecision* decision);
    bool handle_navigation_action(WebKitNavigationPolicyDecision* decision);
    void handle_create(char const* uri);
    void handle_title_changed();
    void handle_web_process_terminated();
    // The view's current address, empty when it has none; and the engine's, which may be the
    // warm-up's empty document's.
    std::string current_uri() const;
    std::string engine_uri() const;
    void handle_button_press(GdkEventButton const& event);
    void end_warming();

    void run_framework_command(IncomingCommand command);
    void listen(IncomingCommand const& command);
    void unlisten(IncomingCommand const& command);
    void start_dragging(IncomingCommand const& command);

    CommandRouting const& m_routing;
    DesktopEvents& m_events;
    ViewId m_id;
    std::string m_label;
    // The number of the last top-frame load reported as started (loads are numbered from 1), and
    // whether the load under way was reported (false for one that was refused or never started).
    std::uint64_t m_navigation_id = 0;
    bool m_load_reported = false;
    // Where the warm-up stands: none (or over), its empty document loading, or loaded with the
    // view waiting for its first load; and the loads asked for while it loads, in order.
    enum class WarmUp { None, Loading, Waiting };
    WarmUp m_warm_up = WarmUp::None;
    std::vector<std::string> m_loads_after_warming;
    // The engine's address for the warm-up's document; empty for a view never warmed.
    std::string m_warm_up_uri;

    glib::GObjectPtr<WebKitUserContentManager> m_content_manager;
    glib::GObjectPtr<WebKitWebView> m_view;
    std::string m_committed_url;
    std::function<void(DesktopView const&)> m_commit_observer;
    std::optional<ButtonPress> m_last_press;
    // Listener ids of the committed document, by id, with their event names.
    std::map<std::uint64_t, std::string> m_listeners;
    std::uint64_t m_last_listener_id = 0;
    glib::SignalConnection m_message_signal;
    glib::SignalConnection m_load_signal;
    glib::SignalConnection m_policy_signal;
    glib::SignalConnection m_press_signal;
    glib::SignalConnection m_failed_signal;
    glib::SignalConnection m_create_signal;
    glib::SignalConnection m_title_signal;
    glib::SignalConnection m_terminated_signal;
};

} // namespace vrel::shell
