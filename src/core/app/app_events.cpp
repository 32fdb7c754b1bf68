#include "core/app/app_events.h"

#include "core/app/app.h"
#include "core/app/tabs.h"
#include "core/util/origin.h"

namespace vrel {

bool allow_local_navigation(std::string_view url) { return is_local_origin(url); }

NavigationDecision AppEvents::navigation_requested(std::string_view label, std::string_view url) {
    if (label == MAIN_LABEL)
        return allow_local_navigation(url) ? NavigationDecision::Allow : NavigationDecision::Refuse;
    // FIXME: the tab web view's link policy arrives with the tab.
    return NavigationDecision::Allow;
}

void AppEvents::new_window_requested(std::string_view, std::string_view) {}

void AppEvents::title_changed(std::string_view, std::string_view) {}

void AppEvents::load_changed(std::string_view, LoadEvent, std::string_view, std::uint64_t) {}

void AppEvents::web_process_ended(std::string_view) {}

CloseDecision AppEvents::close_requested(std::string_view) { return CloseDecision::Close; }

void AppEvents::window_resized(std::string_view) {}

void AppEvents::menu_item_chosen(std::string_view) {}

} // namespace vrel
