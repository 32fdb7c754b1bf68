#pragma once
// A web view's end of the command channel: the view's label (its name in the page channel,
// converted from its id once, here), the requests its pages send, and the events they listen to.
//
// Each view has its own WebKitUserContentManager, so the manager that delivers a message names
// the sending view: the label is never read from the message. The message handler lives in an
// isolated script world whose bridge is injected into the top frame only, and the page-facing
// `window.__VREL_DESKTOP__` reaches it through DOM events; a subframe has neither. A request is
// checked against the permission table on the view's label and the URL of the document last
// committed in the view (not a navigation still pending), then handed to the command layer or,
// for the three framework commands, handled here.
//
// Main thread only, like every GTK and WebKit object.

#include "core/ground/view_id.h"
#include "platform/glib/glib_handles.h"
#include "shell/command_routing.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

typedef struct _GdkEventButton GdkEventButton;
typedef struct _JSCValue JSCValue;
typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace vrel::shell {

// The largest request (command name and argument text) the channel takes, far above every
// legitimate argument: a larger one is refused with REQUEST_TOO_LARGE_TEXT before it is parsed.
inline constexpr std::size_t MAX_REQUEST_BYTES = 4 * 1024 * 1024;
inline constexpr char REQUEST_TOO_LARGE_TEXT[] = "Desktop request too large (more than 4 MiB)";
// A message that is not the bridge's one string, or did not arrive whole.
inline constexpr char INVALID_REQUEST_TEXT[] = "Invalid desktop request";

// The isolated script world of the bridge, which the page's scripts cannot reach: the shell's own
// scripts in a view run there. bridge.js uses the same name.
inline constexpr char BRIDGE_WORLD[] = "vrel-desktop-bridge";

// The last mouse button press the view received, for window dragging.
struct ButtonPress {
    unsigned button = 0;
    int x_root = 0;
    int y_root = 0;
    std::uint32_t time = 0;
};

class ViewChannel {
public:
    // A new content manager that carries the channel (the bridge and the page-facing API), to
    // make a web view with.
    static glib::GObjectPtr<WebKitUserContentManager> new_content_manager();

    // The channel of the view `view`, `web_view`, which was made with `content_manager`
    // (new_content_manager). `routing` and `web_view` must outlive it.
    ViewChannel(CommandRouting const& routing, ViewId view, WebKitWebView* web_view,
                glib::GObjectPtr<WebKitUserContentManager> content_manager);
    ViewChannel(ViewChannel const&) = delete;
    ViewChannel& operator=(ViewChannel const&) = delete;

    // The view's label, as the page channel and the permission table name it.
    std::string const& label() const noexcept { return m_label; }
    // The URL of the document committed in the view; empty before the first commit.
    std::string const& committed_url() const noexcept { return m_committed_url; }
    // A new document committed in the view, at `url`: its requests are judged by that URL, and it
    // starts without listeners.
    void document_committed(std::string url);

    // Adds a script that runs in the page world of every top-frame document, at its start,
    // after the page-facing channel.
    void add_initialization_script(std::string const& source);

    // Delivers `event` with the payload (JSON text, UTF-8) to the top frame's listeners, when the
    // document there listens to it; otherwise does nothing. The payload's text is handed to WebKit
    // as it is, without a copy.
    void emit(std::string const& event, std::string payload_json);
    bool listens_to(std::string_view event) const;

private:
    friend struct ViewChannelSignals;
    void connect_signals();
    void handle_script_message(JSCValue* message, WebKitScriptMessageReply* reply);
    void handle_button_press(GdkEventButton const& event);

    void run_framework_command(IncomingCommand command);
    void listen(IncomingCommand const& command);
    void unlisten(IncomingCommand const& command);
    void start_dragging(IncomingCommand const& command);

    CommandRouting const& m_routing;
    ViewId m_id;
    std::string m_label;
    WebKitWebView* m_view;
    glib::GObjectPtr<WebKitUserContentManager> m_content_manager;
    std::string m_committed_url;
    std::optional<ButtonPress> m_last_press;
    // Listener ids of the committed document, by id, with their event names.
    std::map<std::uint64_t, std::string> m_listeners;
    std::uint64_t m_last_listener_id = 0;
    // Last, so that they are disconnected first: no signal reaches a half-destroyed channel.
    glib::SignalConnection m_message_signal;
    glib::SignalConnection m_press_signal;
};

} // namespace vrel::shell
