#pragma once
// The program's answers to the window and web-view events that the shell reports (DesktopEvents).
// AppEvents keeps the decisions: whether a navigation goes ahead (the tab bar's rule,
// allow_local_navigation, or the tab's) and whether a close goes through (the main window's rule).
// Every other event is a notification: it goes to the observers of the features that react to it,
// registered here in this order: the audio monitor, the workspace, the tab view, the tab menu.
//
// Main thread only, like every DesktopEvents call; in the lock-checking build each call checks it.

#include "core/desktop_audio/audio_monitor.h"
#include "core/ground/desktop_events.h"
#include "core/tab/main_window.h"
#include "core/tab/tab_actions.h"
#include "core/tab/tab_view.h"
#include "core/tab/workspace.h"

#include <array>

namespace vrel {

class App;
class UrlReader;

// The main view's navigation handler: only pages at the local origin may load in the tab bar.
bool allow_local_navigation(UrlReader const& urls, std::string_view url);

class AppEvents final : public DesktopEvents {
public:
    // `app` must outlive the shell that reports to this object.
    explicit AppEvents(App& app);
    AppEvents(AppEvents const&) = delete;
    AppEvents& operator=(AppEvents const&) = delete;

    NavigationDecision navigation_requested(ViewId view, std::string_view url, NavigationSource source) override;
    void new_window_requested(ViewId view, std::string_view url) override;
    void title_changed(ViewId view, std::string_view title) override;
    void load_changed(ViewId view, LoadEvent event, std::string_view url, std::uint64_t navigation_id) override;
    void web_process_ended(ViewId view) override;
    CloseDecision close_requested() override;
    void menu_item_chosen(std::string_view item_id) override;

private:
    template <typename Notify> void notify(Notify notify);

    App& m_app;
    AudioMonitorObserver m_audio;
    WorkspaceObserver m_workspace;
    TabViewObserver m_tab_view;
    TabMenuObserver m_tab_menu;
    std::array<ViewObserver*, 4> m_observers;
};

} // namespace vrel
