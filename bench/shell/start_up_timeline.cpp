/*
 * Times the start-up of WebKitGTK views from outside, using GLib emission hooks on GTK and WebKit
 * signals. install refs each class, hooks its signal and passes `this` as hook data, so the
 * timeline must outlive every emission; the destructor removes the hooks. Views are recorded when
 * first parented. Each one's role is fixed by the first non-empty address seen: bar if it equals
 * the bar URL, tab otherwise. The handle_ methods turn later signals into stage keys, and stamp
 * prints each key only the first time as "stage KEY MS CPU_MS".
 */
#include "start_up_timeline.h"

#include "core/channel/command_row.h"
#include "platform/glib/glib_handles.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>
#include <utility>

namespace vrel::bench {

namespace {

// Folds seconds and nanoseconds into one count, e.g. 2 s and 5 ns give 2000000005.
long long clock_ns(clockid_t clock) {
    timespec now {};
    clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// A null address counts as not https, so it falls to the connecting stage in tab_load.
bool is_https(char const* uri) { return uri != nullptr && g_str_has_prefix(uri, "https:"); }

// Which of the tab's loads an address belongs to: the web system's page, the empty document that
// starts the view's web process before the tab is asked for, or the local connecting page.
std::string tab_load(char const* uri) {
    // Each prefix ends in a dot so callers append the stage, e.g. "tab.web." + "finished"; a null
    // or any other address counts as the connecting page.
    if (is_https(uri))
        return "tab.web.";
    if (uri != nullptr && g_str_has_prefix(uri, "about:"))
        return "tab.warm_up.";
    return "tab.connecting.";
}

// A request as the desktop's bridge posts it: the arguments' JSON text, a line feed, the name.
struct ChannelRequest {
    std::string name;
    std::string arguments;
};

// Splits at the first line feed: "{\"action\":\"start\"}\ntabs_action" gives name "tabs_action"
// and the JSON before it as arguments. A non-string message or one without a line feed gives an
// empty request, which matches no name below.
ChannelRequest read_request(JSCValue* message) {
    if (message == nullptr || !jsc_value_is_string(message))
        return {};
    glib::GCharPtr text(jsc_value_to_string(message));
    std::string_view whole(text ? text.get() : "");
    auto const end = whole.find('\n');
    if (end == std::string_view::npos)
        return {};
    return ChannelRequest{std::string(whole.substr(end + 1)), std::string(whole.substr(0, end))};
}

bool is_start(ChannelRequest const& request) {
    if (request.name != "tabs_action")
        return false;
    // Parsing with exceptions off yields a discarded value on bad JSON, which is not an object. A
    // non-string "action" makes value() throw, which the script-message hook catches.
    auto const arguments = nlohmann::json::parse(request.arguments, nullptr, false);
    return arguments.is_object() && arguments.value("action", "") == "start";
}

// Other events, such as a redirect, return null and mark no stage.
char const* load_stage(WebKitLoadEvent event) {
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        return "started";
    case WEBKIT_LOAD_COMMITTED:
        return "committed";
    case WEBKIT_LOAD_FINISHED:
        return "finished";
    default:
        return nullptr;
    }
}

// The first value of an emission is always the emitting instance.
template <typename T> T* instance(GValue const* values) {
    return static_cast<T*>(g_value_get_object(&values[0]));
}

} // namespace

// The emission hooks: each reads the signal's arguments and forwards to the timeline. A hook runs
// before the handlers of the emission and changes nothing; it returns TRUE to stay installed.
struct StartUpTimelineHooks {
    // parent-set is emitted for every widget, so only web views go on; it is also emitted on
    // unparenting, which handle_parent_set ignores.
    static gboolean on_parent_set(GSignalInvocationHint*, guint count, GValue const* values, gpointer self) noexcept {
        if (count >= 1 && WEBKIT_IS_WEB_VIEW(g_value_get_object(&values[0])))
            static_cast<StartUpTimeline*>(self)->handle_parent_set(instance<GtkWidget>(values));
        return TRUE;
    }

    // The second value is the load event.
    static gboolean on_load_changed(GSignalInvocationHint*, guint count, GValue const* values, gpointer self) noexcept {
        if (count >= 2)
            static_cast<StartUpTimeline*>(self)->handle_load_changed(
                instance<WebKitWebView>(values), static_cast<WebKitLoadEvent>(g_value_get_enum(&values[1])));
        return TRUE;
    }

    // The third value is the failing address; the second is the load event.
    static gboolean on_load_failed(GSignalInvocationHint*, guint count, GValue const* values, gpointer self) noexcept {
        if (count >= 3)
            static_cast<StartUpTimeline*>(self)->handle_load_failed(instance<WebKitWebView>(values),
                                                                    g_value_get_string(&values[2]));
        return TRUE;
    }

    // The second value is the decision and the third its type.
    static gboolean on_decide_policy(GSignalInvocationHint*, guint count, GValue const* values, gpointer self) noexcept {
        if (count >= 3)
            static_cast<StartUpTimeline*>(self)->handle_decide_policy(
                instance<WebKitWebView>(values), WEBKIT_POLICY_DECISION(g_value_get_object(&values[1])),
                static_cast<WebKitPolicyDecisionType>(g_value_get_enum(&values[2])));
        return TRUE;
    }

    static gboolean on_script_message(GSignalInvocationHint*, guint count, GValue const* values, gpointer self) noexcept {
        if (count >= 2) {
            try {
                static_cast<StartUpTimeline*>(self)->handle_script_message(
                    instance<WebKitUserContentManager>(values), JSC_VALUE(g_value_get_object(&values[1])));
            } catch (...) {
                // Nothing unwinds into GLib; a message that cannot be read marks no stage.
            }
        }
        return TRUE;
    }

    // Any web context's emission counts; no view is known at this point.
    static gboolean on_web_process(GSignalInvocationHint*, guint, GValue const*, gpointer self) noexcept {
        static_cast<StartUpTimeline*>(self)->handle_web_process_launch();
        return TRUE;
    }
};

StartUpTimeline::StartUpTimeline(long long t0_ns, std::string bar_url) : m_t0_ns(t0_ns), m_bar_url(std::move(bar_url)) {}

std::unique_ptr<StartUpTimeline> StartUpTimeline::install(long long t0_ns, std::string bar_url) {
    std::unique_ptr<StartUpTimeline> timeline(new StartUpTimeline(t0_ns, std::move(bar_url)));
    timeline->add_hook(GTK_TYPE_WIDGET, "parent-set", StartUpTimelineHooks::on_parent_set);
    timeline->add_hook(WEBKIT_TYPE_WEB_VIEW, "load-changed", StartUpTimelineHooks::on_load_changed);
    timeline->add_hook(WEBKIT_TYPE_WEB_VIEW, "load-failed", StartUpTimelineHooks::on_load_failed);
    timeline->add_hook(WEBKIT_TYPE_WEB_VIEW, "decide-policy", StartUpTimelineHooks::on_decide_policy);
    timeline->add_hook(WEBKIT_TYPE_USER_CONTENT_MANAGER, "script-message-with-reply-received",
                       StartUpTimelineHooks::on_script_message);
    timeline->add_hook(WEBKIT_TYPE_WEB_CONTEXT, "initialize-web-extensions", StartUpTimelineHooks::on_web_process);
    return timeline;
}

StartUpTimeline::~StartUpTimeline() {
    for (auto const& hook : m_hooks)
        g_signal_remove_emission_hook(hook.signal, hook.id);
}

// The class reference is kept in m_classes for the timeline's life. If the lookup fails, only the
// message is printed, and the stages this signal marks never appear.
void StartUpTimeline::add_hook(GType type, char const* signal, GSignalEmissionHook hook) {
    // A signal is found by name only once its class exists.
    m_classes.emplace_back(g_type_class_ref(type));
    guint const id = g_signal_lookup(signal, type);
    if (id == 0) {
        std::fprintf(stderr, "timeline: no signal %s\n", signal);
        return;
    }
    // Detail 0 makes the hook run for every detail, so messages of every handler name reach it.
    m_hooks.push_back(Hook{id, g_signal_add_emission_hook(id, 0, hook, this, nullptr)});
}

void StartUpTimeline::handle_parent_set(GtkWidget* widget) {
    auto* view = WEBKIT_WEB_VIEW(widget);
    // Unparenting leaves no parent, and a known view keeps its first parenting moment as its
    // creation time.
    if (gtk_widget_get_parent(widget) == nullptr || find(view) != nullptr)
        return;
    m_views.push_back(View{view, webkit_web_view_get_user_content_manager(view), Role::Unknown, now()});
}

void StartUpTimeline::handle_load_changed(WebKitWebView* web_view, WebKitLoadEvent event) {
    View* view = find(web_view);
    char const* stage = load_stage(event);
    if (view == nullptr || stage == nullptr)
        return;
    // A load's start belongs to the navigation last asked for: the view's own address may still be
    // an earlier one, or empty, then. Once committed, the view's address is the load's.
    char const* shown = webkit_web_view_get_uri(web_view);
    std::string uri = shown != nullptr ? shown : "";
    if (event == WEBKIT_LOAD_STARTED && !view->asked_uri.empty())
        uri = view->asked_uri;
    // The first non-empty address may assign the role here, which also stamps the view's creation.
    switch (classify(*view, uri)) {
    case Role::Bar:
        stamp(std::string("bar.load.") + stage);
        return;
    case Role::Tab:
        stamp(tab_load(uri.c_str()) + stage);
        return;
    case Role::Unknown:
        return;
    }
}

// By the failing address: the view's own address is already the next navigation's when that one
// replaced the failed load.
void StartUpTimeline::handle_load_failed(WebKitWebView* web_view, char const* failing_uri) {
    // Only tab views have failures stamped; the bar's are not.
    View* view = find(web_view);
    if (view != nullptr && view->role == Role::Tab)
        stamp(tab_load(failing_uri) + "failed");
}

void StartUpTimeline::handle_decide_policy(WebKitWebView* web_view, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type) {
    View* view = find(web_view);
    if (view == nullptr)
        return;
    // Navigation requests record the asked address for the next load start, and may classify the
    // view before any load event.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        char const* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        view->asked_uri = uri != nullptr ? uri : "";
        if (classify(*view, view->asked_uri) == Role::Tab)
            stamp(tab_load(uri) + "asked");
    } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE && view->role == Role::Tab) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        char const* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
        if (is_https(uri) && webkit_response_policy_decision_is_main_frame_main_resource(response))
            stamp("tab.web.response");
    }
}

void StartUpTimeline::handle_script_message(WebKitUserContentManager* manager, JSCValue* message) {
    View* view = find(manager);
    // A view not yet classified by a navigation or load marks nothing.
    if (view == nullptr || view->role == Role::Unknown)
        return;
    auto const request = read_request(message);
    // stamp keeps only the first of each key, so "bar.request" marks the bar's first request and
    // "bar.start" the first start action.
    if (view->role == Role::Bar) {
        stamp("bar.request");
        if (is_start(request))
            stamp("bar.start");
        return;
    }
    // The page's requests on the way to its tab list, under short names ("listen" subscribes to
    // an event: the page listens for the desktop's commands before it connects).
    constexpr std::pair<std::string_view, char const*> TAB_REQUESTS[] = {{EVENT_LISTEN_COMMAND, "tab.listen"},
                                                                    {"desktop_ready", "tab.desktop_ready"},
                                                                    {"workspace_connect", "tab.workspace_connect"},
                                                                    {"workspace_sync", "tab.workspace_sync"}};
    // Names are compared exactly; a request matching none marks nothing.
    for (auto const& [name, key] : TAB_REQUESTS)
        if (request.name == name)
            stamp(key);
}

// Each launch gets its own key, e.g. the second gives "process.2", so every launch is printed.
void StartUpTimeline::handle_web_process_launch() { stamp("process." + std::to_string(++m_web_processes)); }

StartUpTimeline::View* StartUpTimeline::find(WebKitWebView* web_view) {
    for (auto& view : m_views)
        if (view.view == web_view)
            return &view;
    return nullptr;
}

StartUpTimeline::View* StartUpTimeline::find(WebKitUserContentManager* manager) {
    for (auto& view : m_views)
        if (view.manager == manager)
            return &view;
    return nullptr;
}

// Once set, the role never changes; an empty address leaves the view Unknown. The creation stamp
// uses the parenting moment, not the moment of classifying.
StartUpTimeline::Role StartUpTimeline::classify(View& view, std::string const& uri) {
    if (view.role != Role::Unknown || uri.empty())
        return view.role;
    view.role = m_bar_url == uri ? Role::Bar : Role::Tab;
    stamp(view.role == Role::Bar ? "bar.created" : "tab.created", view.created);
    return view.role;
}

// Thread CPU time is that of the thread emitting the signal, since the hooks run on it.
StartUpTimeline::Moment StartUpTimeline::now() {
    return Moment{clock_ns(CLOCK_MONOTONIC), clock_ns(CLOCK_THREAD_CPUTIME_ID)};
}

void StartUpTimeline::stamp(std::string const& key, Moment at) {
    // A key already stamped is dropped, so each stage prints once. E.g. t0 1000000000 ns and
    // monotonic 1250500000 ns print 250.500.
    if (!m_stamped.insert(key).second)
        return;
    std::printf("stage %s %.3f %.3f\n", key.c_str(), static_cast<double>(at.monotonic_ns - m_t0_ns) / 1e6,
                static_cast<double>(at.thread_cpu_ns) / 1e6);
    std::fflush(stdout);
}

void StartUpTimeline::stamp(std::string const& key) { stamp(key, now()); }

} // namespace vrel::bench
