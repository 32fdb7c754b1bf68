#pragma once
// A web view's events: every navigation, new-window, load, title and process event of the view
// goes to DesktopEvents, under the view's id, which decides; the view only applies the answer.
// Each signal is screened first by the view's warm-up (ViewWarmUp::screen), which holds back what
// the warm page does before its owner takes the view.
//
// WebKitGTK does not say which frame a navigation action is for, so the top frame's navigations
// are put to DesktopEvents where WebKit names the top frame: when the response of its new document
// arrives (a refused one is dropped and the page stays; its request has been sent by then).
// Navigations to an address the engine cannot show at all (mailto:, tel:, another application's
// scheme, which never get a response) are put to it before any load starts, whichever frame asked,
// with whether a person's click or key started them. A subframe's navigation to an address the
// engine shows is not asked about.
//
// Main thread only, like every GTK and WebKit object.

#include "core/ground/desktop_events.h"
#include "core/ground/view_id.h"
#include "platform/glib/glib_handles.h"
#include "shell/view_signal.h"
#include "shell/view_warm_up.h"

#include <cstdint>
#include <functional>
#include <string>

typedef struct _WebKitNavigationPolicyDecision WebKitNavigationPolicyDecision;
typedef struct _WebKitResponsePolicyDecision WebKitResponsePolicyDecision;
typedef struct _WebKitWebView WebKitWebView;

namespace vrel::shell {

class ViewEvents {
public:
    // Called with the URL of every document committed in the view that is told.
    using CommitHandler = std::function<void(std::string url)>;

    // The events of the view `view`, `web_view`. `events`, `web_view` and `warm_up` must outlive
    // it.
    ViewEvents(DesktopEvents& events, ViewId view, WebKitWebView* web_view, ViewWarmUp& warm_up,
               CommitHandler committed);
    ViewEvents(ViewEvents const&) = delete;
    ViewEvents& operator=(ViewEvents const&) = delete;

    // Tells what the warm page did while withheld, as it would have been told had the page loaded
    // now: its commit (with the commit handler) and its title.
    void tell_taken_page(TakenPage const& page);

private:
    friend struct ViewEventSignals;
    void connect_signals();
    // The one way in of the view's signals: screened by the warm-up, then told. Returns the
    // signal's answer where it takes one (true: handled), false otherwise.
    bool receive(ViewSignal const& signal);
    bool handle(view_signal::LoadChanged const& load);
    bool handle(view_signal::LoadFailed const& failure);
    bool handle(view_signal::PolicyDecision const& question);
    bool handle(view_signal::WindowRequested const& request);
    bool handle(view_signal::TitleChanged const& change);
    bool handle(view_signal::WebProcessEnded const& ended);
    bool handle_response_policy(WebKitResponsePolicyDecision* decision);
    bool handle_navigation_action(WebKitNavigationPolicyDecision* decision);
    void tell_commit();
    // The view's current address, as the engine gives it; empty when it has none.
    std::string engine_uri() const;

    DesktopEvents& m_events;
    ViewId m_id;
    WebKitWebView* m_view;
    ViewWarmUp& m_warm_up;
    CommitHandler m_committed;
    // The number of the last top-frame load reported as started (loads are numbered from 1), and
    // whether the load under way was reported (false for one that was refused or never started).
    std::uint64_t m_navigation_id = 0;
    bool m_load_reported = false;
    // Last, so that they are disconnected first: no signal reaches half-destroyed events.
    glib::SignalConnection m_load_signal;
    glib::SignalConnection m_policy_signal;
    glib::SignalConnection m_failed_signal;
    glib::SignalConnection m_create_signal;
    glib::SignalConnection m_title_signal;
    glib::SignalConnection m_terminated_signal;
};

} // namespace vrel::shell
