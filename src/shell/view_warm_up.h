#pragma once
// A web view's warm page and its loads. The warm page is the view's first page, loaded before
// anyone owns the view (warm_up), so that its web process runs and the page is drawn by the time
// its owner takes it (take). Until then nothing of the page is told and the view shows nothing
// else: this part screens every signal of the view before the events part tells it (screen), and
// is the one place that decides what a signal does while the page is withheld instead of being
// told.
//
// Once the view's next page is under way, WebKit draws no new frame of the page it shows until
// that next page commits: a load started before the warm page has loaded would leave the view
// blank, and one started before its first frame is drawn would leave whatever was there before
// (nothing, or the window's grey) for as long as the next page takes. So loads (load) wait while
// the warm page loads, and then, in a view on screen, for its first frame, waited for at most a
// second. The frame is usually drawn long before anyone asks for a load: the view is shown from
// the start. A view never warmed loads at once.
//
// Main thread only, like every GTK and WebKit object.

#include "platform/glib/glib_handles.h"
#include "shell/view_signal.h"

#include <optional>
#include <string>
#include <vector>

typedef struct _GCancellable GCancellable;
typedef struct _WebKitWebView WebKitWebView;

namespace vrel::shell {

// What the warm-up makes of one of the view's signals (ViewWarmUp::screen).
enum class Screening {
    // The events part tells it to DesktopEvents, as on any view.
    Tell,
    // Not told: it is the warm page's, and WebKit goes on with its default.
    Withheld,
    // Not told: it is the warm page's, and the warm-up has answered it (a refused navigation, a
    // failed load that shows no error page): the signal is handled.
    WithheldHandled,
};

// The warm page as its owner takes it, with what it did while withheld and is still to be told.
struct TakenPage {
    // Its document committed while withheld.
    bool committed = false;
};

class ViewWarmUp {
public:
    // The loads of `web_view`, which must outlive it.
    explicit ViewWarmUp(WebKitWebView* web_view);
    ~ViewWarmUp();
    ViewWarmUp(ViewWarmUp const&) = delete;
    ViewWarmUp& operator=(ViewWarmUp const&) = delete;

    // Loads `url`, the view's warm page. Call it first, before any other load.
    void warm_up(std::string const& url);
    // Loads `url`: at once, or once the warm page has loaded and drawn its first frame.
    void load(std::string const& url);
    // The owner takes the view: nothing is withheld from now on. Returns the warm page to be told
    // as it stands; nothing for a view never warmed or taken before, and for a warm page whose web
    // process ended, which is loaded again, as the view's first load, and told as any load is.
    std::optional<TakenPage> take();

    // Every signal of the view passes here before it is told, whether or not the view was warmed:
    // what the warm page's own load and web process do is followed here, and a signal of the warm
    // page is dealt with here instead of being told.
    Screening screen(ViewSignal const& signal);

private:
    bool withheld() const noexcept { return !m_url.empty(); }
    Screening screen_signal(view_signal::LoadChanged const& load);
    Screening screen_signal(view_signal::LoadFailed const& failure);
    Screening screen_signal(view_signal::PolicyDecision const& question);
    Screening screen_signal(view_signal::WebProcessEnded const& ended);
    // Any other signal, a new one too: not told while the page is withheld, and nothing more.
    template <typename Signal>
    Screening screen_signal(Signal const& other) const;

    void end_load(bool in_view);
    void start_held_loads();
    void await_first_frame();
    void end_frame_wait();

    WebKitWebView* m_view;
    // The warm page: its address while what it does is withheld (empty once taken, and for a view
    // never warmed); whether its own load is still under way, with the loads asked for meanwhile,
    // in order (start_held_loads); whether its document is in the view (committed, not failed);
    // whether it committed or lost its web process while withheld.
    std::string m_url;
    bool m_loading = false;
    std::vector<std::string> m_held_loads;
    bool m_in_view = false;
    bool m_committed = false;
    bool m_lost = false;
    // Whether the warm page's first frame is still awaited, and when the loads held for it go
    // anyway; the cancellable ends the wait's script call with the view.
    bool m_awaiting_frame = false;
    glib::SourceId m_frame_due;
    glib::GObjectPtr<GCancellable> m_cancellable;
};

} // namespace vrel::shell
