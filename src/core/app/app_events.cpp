/*
 * Each DesktopEvents call asserts the main thread, then decides or notifies. The two decisions
 * return their rule's answer and reach no observer. Every other event goes through notify, which
 * calls the same method on each of the four observers in the fixed order of m_observers.
 */
#include "core/app/app_events.h"

#include "core/app/app.h"
#include "core/ground/lock_order_check.h"
#include "core/util/url_reader.h"

namespace vrel {

bool allow_local_navigation(UrlReader const& urls, std::string_view url) { return urls.is_local_origin(url); }

// m_observers holds the addresses of the four observer members, which are built before it. Copying
// is deleted because a copy's array would still point into the original.
AppEvents::AppEvents(App& app)
    : m_app(app), m_audio(app), m_workspace(app), m_tab_view(app), m_tab_menu(app),
      m_observers{&m_audio, &m_workspace, &m_tab_view, &m_tab_menu} {}

template <typename Notify> void AppEvents::notify(Notify notify) {
    for (auto* observer : m_observers)
        notify(*observer);
}

// Views that are not tab views (the tab bar) get only the local-origin rule. Tab views get the
// tab's rule, which also weighs the source.
NavigationDecision AppEvents::navigation_requested(ViewId view, std::string_view url, NavigationSource source) {
    lock_order::assert_main_thread();
    if (!is_tab_view(view))
        return allow_local_navigation(m_app.urls(), url) ? NavigationDecision::Allow : NavigationDecision::Refuse;
    return tab_navigation_decision(m_app, url, source);
}

void AppEvents::new_window_requested(ViewId view, std::string_view url) {
    lock_order::assert_main_thread();
    notify([&](ViewObserver& observer) { observer.new_window_requested(view, url); });
}

void AppEvents::title_changed(ViewId view, std::string_view title) {
    lock_order::assert_main_thread();
    notify([&](ViewObserver& observer) { observer.title_changed(view, title); });
}

void AppEvents::load_changed(ViewId view, LoadEvent event, std::string_view url, std::uint64_t navigation_id) {
    lock_order::assert_main_thread();
    notify([&](ViewObserver& observer) { observer.load_changed(view, event, url, navigation_id); });
}

void AppEvents::web_process_ended(ViewId view) {
    lock_order::assert_main_thread();
    notify([&](ViewObserver& observer) { observer.web_process_ended(view); });
}

CloseDecision AppEvents::close_requested() {
    lock_order::assert_main_thread();
    return main_window_close_decision(m_app);
}

void AppEvents::menu_item_chosen(std::string_view item_id) {
    lock_order::assert_main_thread();
    notify([&](ViewObserver& observer) { observer.menu_item_chosen(item_id); });
}

} // namespace vrel
