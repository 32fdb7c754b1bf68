#include "core/app/app_events.h"

#include "core/app/app.h"
#include "core/app/audio_monitor.h"
#include "core/app/tab_actions.h"
#include "core/app/tab_events.h"
#include "core/app/tabs.h"
#include "core/app/window_events.h"
#include "core/util/origin.h"

namespace vrel {

namespace {

// Every web view but the tab bar's is a tab web view.
bool is_tab_view(std::string_view label) { return label != MAIN_LABEL; }

} // namespace

bool allow_local_navigation(std::string_view url) { return is_local_origin(url); }

NavigationDecision AppEvents::navigation_requested(std::string_view label, std::string_view url,
                                                   NavigationSource source) {
    if (!is_tab_view(label))
        return allow_local_navigation(url) ? NavigationDecision::Allow : NavigationDecision::Refuse;
    return on_tab_navigation(m_app, url, source);
}

void AppEvents::new_window_requested(std::string_view label, std::string_view url) {
    if (is_tab_view(label))
        on_tab_new_window(m_app, url);
}

void AppEvents::title_changed(std::string_view label, std::string_view title) {
    if (is_tab_view(label))
        on_tab_title_changed(m_app, label, title);
}

void AppEvents::load_changed(std::string_view label, LoadEvent event, std::string_view url,
                             std::uint64_t navigation_id) {
    if (!is_tab_view(label))
        return;
    auto const view = view_from_label(label);
    switch (event) {
    case LoadEvent::Started:
        if (view)
            audio_navigation_started(m_app, *view, navigation_id);
        break;
    case LoadEvent::Committed:
        on_tab_document_committed(m_app, label, url);
        break;
    case LoadEvent::Finished:
        if (view)
            audio_navigation_completed(m_app, *view, navigation_id);
        break;
    }
    on_tab_page_load(m_app, label, url, event);
}

void AppEvents::web_process_ended(std::string_view label) {
    if (!is_tab_view(label))
        return;
    if (auto const view = view_from_label(label))
        audio_process_failed(m_app, *view);
    on_tab_process_ended(m_app, label);
}

CloseDecision AppEvents::close_requested(std::string_view label) {
    if (label != MAIN_LABEL)
        return CloseDecision::Close;
    return on_main_window_close(m_app);
}

void AppEvents::window_resized(std::string_view label) {
    if (label == MAIN_LABEL)
        relayout_tab_views(m_app);
}

void AppEvents::menu_item_chosen(std::string_view item_id) { on_menu_event(m_app, item_id); }

} // namespace vrel
