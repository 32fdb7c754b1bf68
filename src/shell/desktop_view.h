#pragma once
// One web view of ours, the shell's record of it: its id (ViewId), the WebKitWebView, and the
// view's three parts, each with a job of its own:
//   - its end of the command channel, with its label (view_channel.h);
//   - its events, told to DesktopEvents under its id (view_events.h);
//   - its warm page and its loads (view_warm_up.h).
// DesktopView makes the WebKitWebView and holds the parts. They meet only where their jobs do: the
// events part has the warm-up part screen every signal before it is told (ViewWarmUp::screen) and
// hands each commit it tells back here, where the channel and the commit observer learn of it;
// the warm-up part waits for a frame in the channel's bridge world.
//
// Main thread only, like every GTK and WebKit object.

#include "core/ground/desktop_events.h"
#include "core/ground/view_id.h"
#include "platform/glib/glib_handles.h"
#include "shell/command_routing.h"
#include "shell/view_channel.h"
#include "shell/view_events.h"
#include "shell/view_warm_up.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace vrel::shell {

class WebContext;

class DesktopView {
    // Only create() makes one: the constructor asks for this key, which only the class can name.
    struct MadeByCreate {
        explicit MadeByCreate() = default;
    };

public:
    // The web view `view`. `routing` and `events` must outlive it.
    static std::unique_ptr<DesktopView> create(WebContext const& context, CommandRouting const& routing,
                                               DesktopEvents& events, ViewId view);
    DesktopView(MadeByCreate, glib::GObjectPtr<WebKitWebView> web_view,
                glib::GObjectPtr<WebKitUserContentManager> content_manager, CommandRouting const& routing,
                DesktopEvents& events, ViewId view);
    DesktopView(DesktopView const&) = delete;
    DesktopView& operator=(DesktopView const&) = delete;

    GtkWidget* widget() const noexcept;
    WebKitWebView* web_view() const noexcept { return m_view.get(); }
    ViewId id() const noexcept { return m_id; }
    // The view's label, as the page channel and the permission table name it.
    std::string const& label() const noexcept { return m_channel.label(); }
    // The URL of the document committed in the view; empty before the first commit.
    std::string const& committed_url() const noexcept { return m_channel.committed_url(); }

    // Main thread. Loads `url`; while the view's warm page loads, once that page has loaded and,
    // in a view on screen, drawn its first frame (waited for at most a second).
    void load(std::string const& url) { m_warm_up.load(url); }
    // Main thread. Loads `url`, the view's first page, before anyone owns the view, so that its web
    // process runs and the page is drawn by the time its owner takes it (take_warm_page). Until
    // then nothing of the page is told (no event, no policy question, no committed URL, so its
    // requests are refused as those of a view without a document) and the view shows nothing else:
    // every other navigation is refused untold, a link dropped on it say, and no window opens. Call
    // it first, before any other load.
    void warm_up(std::string const& url) { m_warm_up.warm_up(url); }
    // Main thread. The view's owner takes it with its warm page as it stands: from now on the view
    // tells everything, and what the page did before is told now, as it would have been told had
    // the page loaded now: its commit (the committed URL, and the commit observer) and its title.
    // The stages of the page's own load are not told: it started before anyone could be told of
    // it. Loads asked for while it still loads start once it has loaded (or failed), in their
    // order (load). A warm page whose web process has ended is loaded again, as the view's first
    // load.
    void take_warm_page();
    // Main thread. Called after every committed document, with the view.
    void set_commit_observer(std::function<void(DesktopView const&)> observer) {
        m_commit_observer = std::move(observer);
    }

    // Adds a script that runs in the page world of every top-frame document, at its start,
    // after the page-facing channel.
    void add_initialization_script(std::string const& source) { m_channel.add_initialization_script(source); }

    // Delivers `event` with the payload (JSON text, UTF-8) to the top frame's listeners, when the
    // document there listens to it; otherwise does nothing. The payload's text is handed to WebKit
    // as it is, without a copy.
    void emit(std::string const& event, std::string payload_json) { m_channel.emit(event, std::move(payload_json)); }
    bool listens_to(std::string_view event) const { return m_channel.listens_to(event); }

private:
    void document_committed(std::string url);

    // The view first: the parts hold it, and go before it.
    glib::GObjectPtr<WebKitWebView> m_view;
    ViewId m_id;
    std::function<void(DesktopView const&)> m_commit_observer;
    ViewChannel m_channel;
    ViewWarmUp m_warm_up;
    // Last, as it reaches the other two: its signals are disconnected before they go.
    ViewEvents m_events;
};

} // namespace vrel::shell
