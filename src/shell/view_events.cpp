#include "shell/view_events.h"

#include "core/util/origin.h"
#include "shell/guarded_callback.h"

#include <algorithm>
#include <gtk/gtk.h>
#include <utility>
#include <variant>
#include <webkit2/webkit2.h>

namespace vrel::shell {

namespace {

// Schemes whose addresses the engine itself loads: the web's and the embedded pages'.
bool engine_shows_scheme(char const* uri) {
    glib::GCharPtr scheme(g_uri_parse_scheme(uri));
    if (!scheme)
        return true; // not an absolute address: the engine resolves or refuses it itself
    glib::GCharPtr lower(g_ascii_strdown(scheme.get(), -1));
    std::string_view name(lower.get());
    constexpr std::string_view SHOWN[] = {"http", "https", "about", "data", "blob", "javascript", "file", LOCAL_SCHEME};
    return std::ranges::find(SHOWN, name) != std::end(SHOWN);
}

} // namespace

// The signal trampolines: each casts its user data and hands its signal, as a value, to the one
// way in (ViewEvents::receive).
struct ViewEventSignals {
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept {
        static_cast<ViewEvents*>(self)->receive(view_signal::LoadChanged{static_cast<int>(event)});
    }

    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char* failing_uri, GError* error,
                                   gpointer self) noexcept {
        return static_cast<ViewEvents*>(self)->receive(view_signal::LoadFailed{failing_uri, error}) ? TRUE : FALSE;
    }

    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) noexcept {
        char const* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        static_cast<ViewEvents*>(self)->receive(view_signal::WindowRequested{uri});
        return nullptr; // no view is ever created for a page
    }

    static void on_title(GObject*, GParamSpec*, gpointer self) noexcept {
        static_cast<ViewEvents*>(self)->receive(view_signal::TitleChanged{});
    }

    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) noexcept {
        static_cast<ViewEvents*>(self)->receive(view_signal::WebProcessEnded{});
    }

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self) noexcept {
        auto const question = view_signal::PolicyDecision{decision, static_cast<int>(type)};
        return static_cast<ViewEvents*>(self)->receive(question) ? TRUE : FALSE;
    }
};

ViewEvents::ViewEvents(DesktopEvents& events, ViewId view, WebKitWebView* web_view, ViewWarmUp& warm_up,
                       CommitHandler committed)
    : m_events(events), m_id(view), m_view(web_view), m_warm_up(warm_up), m_committed(std::move(committed)) {
    connect_signals();
}

void ViewEvents::connect_signals() {
    auto connect = [this](char const* signal, GCallback callback) {
        return glib::SignalConnection(m_view, g_signal_connect(m_view, signal, callback, this));
    };
    m_load_signal = connect("load-changed", G_CALLBACK(ViewEventSignals::on_load_changed));
    m_policy_signal = connect("decide-policy", G_CALLBACK(ViewEventSignals::on_decide_policy));
    m_failed_signal = connect("load-failed", G_CALLBACK(ViewEventSignals::on_load_failed));
    m_create_signal = connect("create", G_CALLBACK(ViewEventSignals::on_create));
    m_title_signal = connect("notify::title", G_CALLBACK(ViewEventSignals::on_title));
    m_terminated_signal = connect("web-process-terminated", G_CALLBACK(ViewEventSignals::on_web_process_terminated));
}

bool ViewEvents::receive(ViewSignal const& signal) {
    switch (m_warm_up.screen(signal)) {
    case Screening::Tell:
        break;
    case Screening::Withheld:
        return false;
    case Screening::WithheldHandled:
        return true;
    }
    return std::visit([this](auto const& told) { return handle(told); }, signal);
}

std::string ViewEvents::engine_uri() const {
    char const* uri = webkit_web_view_get_uri(m_view);
    return uri != nullptr ? uri : "";
}

void ViewEvents::tell_commit() { m_committed(engine_uri()); }

void ViewEvents::tell_taken_page(TakenPage const& page) {
    guarded("take-warm-page", [&] {
        if (page.committed)
            tell_commit();
        char const* title = webkit_web_view_get_title(m_view);
        if (title != nullptr && *title != '\0')
            m_events.title_changed(m_id, title);
    });
}

// Nothing thrown by the handlers may unwind into WebKit (guarded_callback.h): a failed handler
// counts as a refusal where there is an answer to give, and as nothing otherwise.
bool ViewEvents::handle(view_signal::LoadChanged const& load) {
    guarded("load-changed", [&] {
        switch (load.stage) {
        case WEBKIT_LOAD_STARTED:
            m_load_reported = true;
            m_events.load_changed(m_id, LoadEvent::Started, engine_uri(), ++m_navigation_id);
            return;
        case WEBKIT_LOAD_COMMITTED:
            tell_commit();
            if (m_load_reported)
                m_events.load_changed(m_id, LoadEvent::Committed, engine_uri(), m_navigation_id);
            return;
        case WEBKIT_LOAD_FINISHED:
            if (std::exchange(m_load_reported, false))
                m_events.load_changed(m_id, LoadEvent::Finished, engine_uri(), m_navigation_id);
            return;
        }
    });
    return false;
}

// A failed load leaves the page shown as it was: WebKit's error page would take the failed
// address as its own, with this view's scripts and channel at that origin, and a page that
// never loads is the load watchdog's to replace.
bool ViewEvents::handle(view_signal::LoadFailed const& failure) {
    // The engine cannot show this address in any frame (a mailto: or tel: link, an unknown
    // scheme): the top frame asked for it (a view reports only its top frame's loads), so it is
    // put to DesktopEvents like any navigation, whose handler decides where it goes.
    if (failure.error != nullptr &&
        g_error_matches(failure.error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI)) {
        guarded("load-failed", [&] {
            m_events.navigation_requested(m_id, failure.failing_uri != nullptr ? failure.failing_uri : "",
                                          NavigationSource{.top_frame = true});
        });
    }
    return true;
}

bool ViewEvents::handle(view_signal::PolicyDecision const& question) {
    if (question.type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return handle_response_policy(WEBKIT_RESPONSE_POLICY_DECISION(question.decision));
    if (question.type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return handle_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(question.decision));
    if (question.type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return false;
    // A link with a target or a middle click: reported, and never a window.
    auto* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(question.decision));
    char const* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    webkit_policy_decision_ignore(question.decision);
    guarded("decide-policy", [&] { m_events.new_window_requested(m_id, uri != nullptr ? uri : ""); });
    return true;
}

// Navigation actions come for every frame without saying which, so addresses the engine can show
// are decided when their response arrives (below). An address it can never show (a mailto: or
// tel: link, another application's scheme) has no response: it is put to DesktopEvents now,
// before the engine starts a load that could only fail, with whether a person's click or key
// started it, since the frame that asked may be any of the page's.
bool ViewEvents::handle_navigation_action(WebKitNavigationPolicyDecision* decision) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    char const* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == nullptr || engine_shows_scheme(uri))
        return false;
    NavigationSource source{.top_frame = false,
                            .user_gesture = webkit_navigation_action_is_user_gesture(action) == TRUE};
    NavigationDecision const answer = guarded("decide-policy", NavigationDecision::Refuse,
                                              [&] { return m_events.navigation_requested(m_id, uri, source); });
    if (answer == NavigationDecision::Allow)
        return false;
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return true;
}

// The top frame's document is about to be replaced by this response: the navigation is put to
// DesktopEvents at its final address (after any redirects). A refused one is dropped before
// anything of it is shown, and the document shown stays.
bool ViewEvents::handle_response_policy(WebKitResponsePolicyDecision* decision) {
    if (!webkit_response_policy_decision_is_main_frame_main_resource(decision))
        return false;
    char const* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
    NavigationDecision const answer = guarded("decide-policy", NavigationDecision::Refuse, [&] {
        return m_events.navigation_requested(m_id, uri != nullptr ? uri : "", NavigationSource{.top_frame = true});
    });
    if (answer == NavigationDecision::Allow)
        return false; // WebKit's default: shown when it can be
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return true;
}

// window.open: reported, and no view is created (the trampoline answers null to WebKit).
bool ViewEvents::handle(view_signal::WindowRequested const& request) {
    guarded("create", [&] { m_events.new_window_requested(m_id, request.uri != nullptr ? request.uri : ""); });
    return false;
}

bool ViewEvents::handle(view_signal::TitleChanged const&) {
    char const* title = webkit_web_view_get_title(m_view);
    guarded("notify::title", [&] { m_events.title_changed(m_id, title != nullptr ? title : ""); });
    return false;
}

bool ViewEvents::handle(view_signal::WebProcessEnded const&) {
    guarded("web-process-terminated", [&] { m_events.web_process_ended(m_id); });
    return false;
}

} // namespace vrel::shell
