#pragma once
// The way up from the shell to core: every window and web-view event that the program handles
// arrives here, one call per event. The shell knows each of its web views by its id (ViewId) and
// reports by it; it only translates GTK and WebKit signals into these calls and applies the
// answers (a navigation goes ahead or not, a close goes ahead or not); the decisions are core's
// (AppEvents, app_events.h). The seams of host.h are the way down.
//
// Threads. The shell calls every method on the main thread, so an implementation takes only the
// locks that the main thread may take (core/ground/states.h) and never waits.

#include "core/ground/view_id.h"

#include <cstdint>
#include <string_view>

namespace vrel {

enum class NavigationDecision { Allow, Refuse };
enum class CloseDecision { Close, Keep };

// What the engine tells about who asked for a navigation. It names the frame only for a document
// that is about to replace the top frame's: an address it can never show (a mailto: or tel: link,
// another application's scheme) is reported at once, for whichever frame asked, a frame of another
// site, a sandboxed or a data: frame included, and then `top_frame` is false.
struct NavigationSource {
    bool top_frame = false;    // known to be the top frame's own navigation
    bool user_gesture = false; // a person's click or key started it, in whichever frame
};

// The stages of a top-frame load of a web view. A load that fails still finishes.
enum class LoadEvent { Started, Committed, Finished };

class DesktopEvents {
public:
    virtual ~DesktopEvents() = default;

    // A navigation of the web view `view` to `url` (a link, a script, a form, a reload, back or
    // forward). These are reported, and a refusal keeps the frame's document in each:
    // - the top frame's, once the response of the document that is about to replace the shown
    //   one has arrived (after any redirects): its load has started and its request was sent by
    //   then, but nothing of the new document is shown or run before the answer;
    // - any frame's to an address whose scheme the engine never shows (mailto:, tel:, another
    //   application's), before any load starts, with whether a person's click or key asked for it;
    // - the top frame's to an address the engine turned out unable to show, once its load failed
    //   for that reason (as the top frame's own).
    // A subframe's navigation to an address the engine shows is not reported.
    // Known and left as it is: a sandboxed frame that its page grants "allow-top-navigation" may
    // move the top frame to another site, and the engine reports that as the top frame's own
    // navigation (`top_frame` true), so the address reaches the system's opener without a
    // person's click. The page granted the frame that power over its top frame; the program
    // cannot tell such a navigation from the page's own.
    virtual NavigationDecision navigation_requested(ViewId view, std::string_view url, NavigationSource source) = 0;

    // The page in the web view `view` asked for a new window showing `url` (window.open, a link
    // with a target, a middle click). The shell never creates one.
    virtual void new_window_requested(ViewId view, std::string_view url) = 0;

    // The document title of the web view `view` changed.
    virtual void title_changed(ViewId view, std::string_view title) = 0;

    // A top-frame load of the web view `view` went through a stage. `navigation_id` numbers the
    // view's loads from 1 in the order they started; every stage of one load carries its id.
    // `url` is the view's URL at that stage.
    virtual void load_changed(ViewId view, LoadEvent event, std::string_view url, std::uint64_t navigation_id) = 0;

    // A web engine process that served the web view `view` ended, whatever the reason.
    virtual void web_process_ended(ViewId view) = 0;

    // Someone asked the main window, the program's one window, to close: its close button, the
    // window manager, or WindowHost::request_close. Keep leaves it open.
    virtual CloseDecision close_requested() = 0;

    // The item `item_id` of a menu that WindowHost::pop_up_menu showed was chosen.
    virtual void menu_item_chosen(std::string_view item_id) = 0;
};

} // namespace vrel
