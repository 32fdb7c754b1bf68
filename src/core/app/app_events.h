#pragma once
// The program's answers to the window and web-view events that the shell reports (DesktopEvents).
// AppEvents turns each label into its view's id, once, and keeps the decisions: whether a
// navigation goes ahead (the tab bar's rule, allow_local_navigation, or the tab's) and whether a
// close goes through (the main window's rule). Every other event is a notification: it goes to the
// observers of the features that react to it, registered here in this order: the audio monitor,
// the workspace, the tab view, the main window, the tab menu.
//
// Main thread only, like every DesktopEvents call; in the lock-checking build each call checks it.

#include "core/app/audio_monitor.h"
#include "core/app/desktop_events.h"
#include "core/tab/main_window.h"
#include "core/tab/tab_actions.h"
#include "core/tab/tab_view.h"
#include "core/tab/workspace.h"

#include <array>

namespace vrel {

class App;

// The main view's navigation handler: only pages at the local origin may load in the tab bar.
bool allow_local_navigation(std::string_view url);

class AppEvents final : public DesktopEvents {
public:
    // `app` must outlive the shell that reports to this object.
    explicit AppEvents(App& app);
    AppEvents(AppEvents const&) = delete;
    AppEvents& operator=(AppEvents const&) = delete;

    // A label that names no web view of this program: its navigations are refused, its window
    // closes, and nothing else happens.
    NavigationDecision navigation_requested(std::string_view label, std::string_view url,
                                            NavigationSource source) override;
    void new_window_requested(std::string_view label, std::string_view url) override;
    void title_changed(std::string_view label, std::string_view title) override;
    void load_changed(std::string_view label, LoadEvent event, std::string_view url,
                      std::uint64_t navigation_id) override;
    void web_process_ended(std::string_view label) override;
    CloseDecision close_requested(std::string_view label) override;
    void window_resized(std::string_view label) override;
    void menu_item_chosen(std::string_view item_id) override;

private:
    template <typename Notify> void notify(Notify notify);

    App& m_app;
    AudioMonitorObserver m_audio;
    WorkspaceObserver m_workspace;
    TabViewObserver m_tab_view;
    MainWindowObserver m_main_window;
    TabMenuObserver m_tab_menu;
    std::array<ViewObserver*, 5> m_observers;
};

} // namespace vrel
