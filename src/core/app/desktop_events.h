#pragma once
// The way up from the shell to core: every window and web-view event that the program handles
// arrives here, one call per event. The shell only translates GTK and WebKit signals into these
// calls and applies the answers (a navigation goes ahead or not, a close goes ahead or not); the
// decisions are core's (AppEvents, app_events.h). Host (host.h) is the way down.
//
// Threads. The shell calls every method on the main thread, so an implementation takes only the
// locks that the main thread may take (core/app/states.h) and never waits.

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

    // A navigation of the web view `label` to `url` (a link, a script, a form, a reload, back or
    // forward): the top frame's at the address whose document is about to replace the shown one
    // (after any redirects), and any frame's to an address the engine can never show, before any
    // load starts. A subframe's navigation to an address the engine shows is not reported. A
    // refusal keeps the frame's document.
    virtual NavigationDecision navigation_requested(std::string_view label, std::string_view url,
                                                    NavigationSource source) = 0;

    // The page in the web view `label` asked for a new window showing `url` (window.open, a link
    // with a target, a middle click). The shell never creates one.
    virtual void new_window_requested(std::string_view label, std::string_view url) = 0;

    // The document title of the web view `label` changed.
    virtual void title_changed(std::string_view label, std::string_view title) = 0;

    // A top-frame load of the web view `label` went through a stage. `navigation_id` numbers the
    // view's loads from 1 in the order they started; every stage of one load carries its id.
    // `url` is the view's URL at that stage.
    virtual void load_changed(std::string_view label, LoadEvent event, std::string_view url,
                              std::uint64_t navigation_id) = 0;

    // A web engine process that served the web view `label` ended, whatever the reason.
    virtual void web_process_ended(std::string_view label) = 0;

    // Someone asked the window `label` to close: its close button, the window manager, or
    // Host::close_window. Keep leaves it open.
    virtual CloseDecision close_requested(std::string_view label) = 0;

    // The size or the scale factor of the window `label` changed.
    virtual void window_resized(std::string_view label) = 0;

    // The item `item_id` of a menu that Host::popup_menu showed was chosen.
    virtual void menu_item_chosen(std::string_view item_id) = 0;
};

} // namespace vrel
