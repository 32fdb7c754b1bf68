#pragma once
// The program's answers to the window and web-view events that the shell reports (DesktopEvents):
// each call goes to the handler of the view or window it concerns.
//
// Main thread only, like every DesktopEvents call.

#include "core/app/desktop_events.h"

namespace vrel {

class App;

// The main view's navigation handler: only pages at the local origin may load in the tab bar.
bool allow_local_navigation(std::string_view url);

class AppEvents final : public DesktopEvents {
public:
    // `app` must outlive the shell that reports to this object.
    explicit AppEvents(App& app) : m_app(app) {}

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
    App& m_app;
};

} // namespace vrel
