#pragma once
// The stages of a tab start-up, stamped from outside the observed program's code: GLib emission
// hooks on the GTK and WebKit signals that mark each stage run before any handler of the program,
// in whichever program installs them (the desktop started as the binary starts it, or the bare
// window it is measured against). Each stage is printed once, on standard output, as
//
//   stage KEY MS CPU_MS
//
// with MS the milliseconds from the caller's exec (a CLOCK_MONOTONIC time in nanoseconds), at the
// first time the stage happens, and CPU_MS the CPU time the main thread (where GTK and WebKit's
// signals run) had used by then: where it grows less than MS, the main thread was waiting. KEY is
// one of (ROLE is "bar" or "tab"):
//   ROLE.created                the view was put in the window (WebKit has no creation signal)
//   bar.load.started|committed|finished   the bar page's first load
//   bar.request                 the bar page's first request through the command channel
//   bar.start                   the bar's tabs_action "start"
//   tab.connecting.asked|started|committed|finished|failed   the tab's navigation to a page that
//                               is not https (the connecting form of the recovery page): put to
//                               the view's policy, its load's stages; failed when a later
//                               navigation replaced its started load
//   tab.web.asked|started|committed|finished|failed   the same of the navigation to an https
//                               address (the web system)
//   tab.web.response            the response of its main resource reached the view
//   tab.listen|desktop_ready|workspace_connect|workspace_sync   the page's first request of that
//                               name (listen: "plugin:event|listen")
//   process.N                   the N-th web process of the run is launched
// A view's role is known at its first navigation (put to its policy, or its first load's start):
// the view whose first address is the bar page is the bar, any other is the tab.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vrel::bench {

class StartUpTimeline {
public:
    // Main thread, after GTK is initialised and before the first view exists. `bar_url` is the
    // address of the bar page. The hooks stay until the timeline is destroyed.
    static std::unique_ptr<StartUpTimeline> install(long long t0_ns, std::string bar_url);
    ~StartUpTimeline();
    StartUpTimeline(StartUpTimeline const&) = delete;
    StartUpTimeline& operator=(StartUpTimeline const&) = delete;

private:
    enum class Role { Unknown, Bar, Tab };
    struct Moment {
        long long monotonic_ns = 0;
        long long thread_cpu_ns = 0;
    };
    // Views live as long as the start-up; a record is never removed.
    struct View {
        WebKitWebView* view = nullptr;
        WebKitUserContentManager* manager = nullptr;
        Role role = Role::Unknown;
        Moment created;
        // The address of the last navigation put to the view's policy.
        std::string asked_uri;
    };
    struct ClassUnref {
        void operator()(gpointer type_class) const noexcept { g_type_class_unref(type_class); }
    };
    using ClassRef = std::unique_ptr<void, ClassUnref>;
    struct Hook {
        guint signal = 0;
        gulong id = 0;
    };
    friend struct StartUpTimelineHooks;

    StartUpTimeline(long long t0_ns, std::string bar_url);
    void add_hook(GType type, char const* signal, GSignalEmissionHook hook);

    void handle_parent_set(GtkWidget* widget);
    void handle_load_changed(WebKitWebView* view, WebKitLoadEvent event);
    void handle_load_failed(WebKitWebView* view, char const* failing_uri);
    void handle_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    void handle_script_message(WebKitUserContentManager* manager, JSCValue* message);
    void handle_web_process_launch();

    View* find(WebKitWebView* view);
    View* find(WebKitUserContentManager* manager);
    // The view's role, decided at its first load by the address it loads.
    Role classify(View& view, std::string const& uri);
    // On the main thread, as every hook runs.
    static Moment now();
    void stamp(std::string const& key, Moment at);
    void stamp(std::string const& key);

    long long m_t0_ns;
    std::string m_bar_url;
    std::vector<ClassRef> m_classes;
    std::vector<Hook> m_hooks;
    std::vector<View> m_views;
    std::set<std::string, std::less<>> m_stamped;
    int m_web_processes = 0;
};

} // namespace vrel::bench
