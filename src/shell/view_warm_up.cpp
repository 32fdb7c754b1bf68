#include "shell/view_warm_up.h"

#include "shell/main_thread.h"
#include "shell/view_channel.h"

#include <gtk/gtk.h>
#include <utility>
#include <webkit2/webkit2.h>

namespace vrel::shell {

namespace {

// Run in the bridge's world: resolves at the start of the page's second rendering update, so the
// first one, which drew the page, is done and on its way to the view.
constexpr char FRAME_DRAWN_JS[] =
    "return new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(() => drawn(true))));";
// How long a load waits at most for the warm page's first frame: a page that does not draw
// (hung, say) must not hold the view's next page for longer.
constexpr guint FIRST_FRAME_WAIT_MS = 1000;

} // namespace

ViewWarmUp::ViewWarmUp(WebKitWebView* web_view) : m_view(web_view), m_cancellable(glib::adopt(g_cancellable_new())) {}

ViewWarmUp::~ViewWarmUp() {
    // A frame still awaited is nobody's any more.
    g_cancellable_cancel(m_cancellable.get());
}

void ViewWarmUp::warm_up(std::string const& url) {
    assert_main_thread();
    m_url = url;
    m_loading = true;
    webkit_web_view_load_uri(m_view, url.c_str());
}

void ViewWarmUp::load(std::string const& url) {
    assert_main_thread();
    m_held_loads.push_back(url);
    start_held_loads();
}

std::optional<TakenPage> ViewWarmUp::take() {
    assert_main_thread();
    if (!withheld())
        return std::nullopt;
    auto const url = std::exchange(m_url, {});
    if (std::exchange(m_lost, false)) {
        load(url);
        return std::nullopt;
    }
    return TakenPage{.committed = std::exchange(m_committed, false)};
}

Screening ViewWarmUp::screen(ViewSignal const& signal) {
    return std::visit([this](auto const& seen) { return screen_signal(seen); }, signal);
}

// The stages of the warm page's own load are never told: it started before anyone could be told
// of it. Its commit is kept while the page is withheld, to be told when the view is taken, and
// told once it has been (the events part tells a load's later stages only when it told its start,
// so it then tells the commit alone).
Screening ViewWarmUp::screen_signal(view_signal::LoadChanged const& load) {
    if (!m_loading)
        return withheld() ? Screening::Withheld : Screening::Tell;
    if (load.stage == WEBKIT_LOAD_COMMITTED) {
        m_in_view = true;
        if (!withheld())
            return Screening::Tell;
        m_committed = true;
    } else if (load.stage == WEBKIT_LOAD_FINISHED) {
        end_load(std::exchange(m_in_view, false));
    }
    return Screening::Withheld;
}

// The warm page's own failed load, or any while it is withheld, is not told; no error page is
// shown for it either.
Screening ViewWarmUp::screen_signal(view_signal::LoadFailed const&) {
    if (!m_loading && !withheld())
        return Screening::Tell;
    m_in_view = false;
    return Screening::WithheldHandled;
}

// Until the view is taken, its warm page is the one page it shows: that page's own load goes ahead
// (WebKit's default), and everything else is refused untold: a link dropped on the view, or a
// window the page would open. Frames are refused too; the warm page has none.
Screening ViewWarmUp::screen_signal(view_signal::PolicyDecision const& question) {
    if (!withheld())
        return Screening::Tell;
    char const* uri = nullptr;
    if (question.type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(question.decision);
        uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    } else if (question.type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(question.decision);
        auto* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
        uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    }
    if (uri != nullptr && m_url == uri)
        return Screening::Withheld;
    webkit_policy_decision_ignore(question.decision);
    return Screening::WithheldHandled;
}

Screening ViewWarmUp::screen_signal(view_signal::WebProcessEnded const&) {
    // No page is left to draw a frame: what waited for one goes ahead.
    m_awaiting_frame = false;
    m_in_view = false;
    if (m_loading)
        end_load(false);
    else
        start_held_loads();
    if (!withheld())
        return Screening::Tell;
    // A warm page not taken yet served nobody: its owner gets it loaded anew.
    m_lost = true;
    m_committed = false;
    return Screening::Withheld;
}

// Every other signal (a title, a window asked for) is simply not told while the page is withheld:
// the title is told when the view is taken, and no window opens.
template <typename Signal>
Screening ViewWarmUp::screen_signal(Signal const&) const {
    return withheld() ? Screening::Withheld : Screening::Tell;
}

// The warm page has loaded, failed, or lost its web process: the loads asked for meanwhile start,
// in their order, as they would have on a view that was never warmed; after the page's first
// frame when it is in the view (start_held_loads).
void ViewWarmUp::end_load(bool in_view) {
    m_loading = false;
    if (in_view)
        await_first_frame();
    start_held_loads();
}

void ViewWarmUp::start_held_loads() {
    if (m_loading)
        return;
    if (m_awaiting_frame && gtk_widget_get_mapped(GTK_WIDGET(m_view))) {
        if (!m_held_loads.empty() && !m_frame_due.active())
            m_frame_due = glib::SourceId(g_timeout_add(
                FIRST_FRAME_WAIT_MS,
                [](gpointer self) noexcept -> gboolean {
                    auto* warm_up = static_cast<ViewWarmUp*>(self);
                    warm_up->m_frame_due.forget();
                    warm_up->end_frame_wait();
                    return G_SOURCE_REMOVE;
                },
                this));
        return;
    }
    m_frame_due.reset();
    for (auto const& url : std::exchange(m_held_loads, {}))
        webkit_web_view_load_uri(m_view, url.c_str());
}

void ViewWarmUp::await_first_frame() {
    m_awaiting_frame = true;
    webkit_web_view_call_async_javascript_function(
        m_view, FRAME_DRAWN_JS, -1, nullptr, BRIDGE_WORLD, "vrel-desktop-first-frame.js", m_cancellable.get(),
        [](GObject* source, GAsyncResult* result, gpointer self) noexcept {
            GError* raw_error = nullptr;
            glib::GObjectPtr<JSCValue> drawn(
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &raw_error));
            glib::GErrorPtr error(raw_error);
            // Cancelled: the view is gone. Any other outcome (drawn, or a page that can no
            // longer run the script) ends the wait.
            if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
                return;
            static_cast<ViewWarmUp*>(self)->end_frame_wait();
        },
        this);
}

void ViewWarmUp::end_frame_wait() {
    m_awaiting_frame = false;
    start_held_loads();
}

} // namespace vrel::shell
