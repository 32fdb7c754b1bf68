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

#include "core/ground/desktop_events.h"
#include "core/ground/view_id.h"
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
typedef struct _GCancellable GCancellable;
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

    // Main thread. Loads `url`; while the view's warm page loads, once that page has loaded and,
    // in a view on screen, drawn its first frame (waited for at most a second).
    void load(std::string const& url);
    // Main thread. Loads `url`, the view's first page, before anyone owns the view, so that its web
    // process runs and the page is drawn by the time its owner takes it (take_warm_page). Until
    // then nothing of the page is told (no event, no policy question, no committed URL, so its
    // requests are refused as those of a view without a document) and the view shows nothing else:
    // every other navigation is refused untold, a link dropped on it say, and no window opens. Call
    // it first, before any other load.
    void warm_up(std::string const& url);
    // Main thread. The view's owner takes it with its warm page as it stands: from now on the view
    // tells everything, and what the page did before is told now, as it would have been told had
    // the page loaded now: its commit (the committed URL, and the commit observer) and its title.
    // The stages of the page's own load are not told: it started before anyone could be told of
    // it. Loads asked for while it still loads start once it has loaded (or failed), in their
    // order (load). A warm page whose web process has ended is loaded again, as the view's first
    // load.
    void take_warm_page();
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
    // The view's current address, as the engine gives it; empty when it has none.
    std::string engine_uri() const;
    void handle_button_press(GdkEventButton const& event);
    bool withheld() const noexcept { return !m_warm_url.empty(); }
    bool decide_warm_policy(WebKitPolicyDecision* decision, int type);
    void end_warm_load(bool in_view);
    void start_held_loads();
    void await_first_frame();
    void end_frame_wait();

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
    // The warm page (warm_up): its address while what it does is withheld (empty once taken, and
    // for a view never warmed); whether its own load is still under way, with the loads asked for
    // meanwhile, in order (start_held_loads); whether its document is in the view (committed, not
    // failed); whether it committed or lost its web process while withheld.
    std::string m_warm_url;
    bool m_warm_loading = false;
    std::vector<std::string> m_held_loads;
    bool m_warm_in_view = false;
    bool m_warm_committed = false;
    bool m_warm_lost = false;
    // Whether the warm page's first frame is still awaited, and when the loads held for it go
    // anyway; the cancellable ends the wait's script call with the view.
    bool m_awaiting_frame = false;
    glib::SourceId m_frame_due;
    glib::GObjectPtr<GCancellable> m_cancellable;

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
