#pragma once
// The running desktop on the main thread: the shared web context, the main window with its
// tab bar view, the views by id, and the exit code the event loop ends with.
//
// Main thread only; other threads reach it through post_to_main (ShellHost's steps and tasks).

#include "core/ground/host.h"
#include "core/ground/view_id.h"
#include "shell/command_routing.h"
#include "shell/committed_urls.h"
#include "shell/desktop_view.h"
#include "shell/main_window.h"
#include "shell/message_dialog.h"
#include "shell/web_context.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vrel::shell {

struct DesktopOptions {
    // Web-view data folder; absent means WebKit's default.
    std::optional<std::filesystem::path> web_view_data_directory;
    InitialVisibility visibility = InitialVisibility::Shown;
    std::filesystem::path window_state_file;
    PageServer pages;
    CommandRouting routing;
    // A host whose address is looked up while the views start, so that the first load there does
    // not wait for it; empty for none.
    std::string prefetch_host;
    // The tab's view as the tab's creation will ask for it, or none. Given, the view is made with
    // the window, put under the bar and shown, and loads its first page beside the bar's, with
    // nothing of it told (DesktopView::warm_up): its web process starts and the page is drawn off
    // the tab's start. A creation that asks for the same page and script takes that view with its
    // page as it stands, so the tab's next page can start at once with that page on screen until
    // it commits. Absent, the tab's view is made when asked for.
    std::optional<ChildViewOptions> tab_view;
    // Where every window and view event goes (required); it must outlive the shell.
    DesktopEvents* events = nullptr;
};

class DesktopShell {
    // Only create() makes one: the constructor asks for this key, which only the class can name.
    struct MadeByCreate {
        explicit MadeByCreate() = default;
    };

public:
    // Builds the context and the main window, whose tab bar view starts loading the tab bar page.
    static std::unique_ptr<DesktopShell> create(DesktopOptions options);
    DesktopShell(MadeByCreate, WebContext context, std::optional<std::filesystem::path> data_directory,
                 std::unique_ptr<CommandRouting> routing, DesktopEvents& events);
    ~DesktopShell();
    DesktopShell(DesktopShell const&) = delete;
    DesktopShell& operator=(DesktopShell const&) = delete;

    // Runs the event loop until the last window is gone (exit code 0) or an exit is requested,
    // then waits for the window-state store's last write.
    int run();

    // Ends the event loop with `code` (the first request decides).
    void request_exit(int code);

    // The view `view`, or null while it does not exist.
    DesktopView* find_view(ViewId view) const;
    // Main thread. Keeps `urls` up to date with every view's committed URL from now on (null:
    // stop); it must outlive the shell or be replaced first.
    void publish_committed_urls(CommittedUrls* urls);
    // A child view of the main window, which fills the area under the tab bar (MainWindow). Child
    // views share the shell's one web context. The tab's view made ahead (DesktopOptions::tab_view)
    // is taken as it stands when `options` ask for its page and script: what its page did is told
    // during this call (DesktopView::take_warm_page); asked for another, it makes way for a new
    // view. Fails when the view exists already, it is the tab bar's, the window is gone or the view
    // asks for a web-view data folder other than the shell's.
    Result<void> create_child_view(ChildViewOptions const& options);

    // How many child views the main window holds now.
    std::size_t child_view_count() const noexcept { return m_children.size(); }

    MainWindow& main_window() const noexcept { return *m_main_window; }
    // False once the main window has been destroyed.
    bool main_window_open() const noexcept { return !m_main_window_gone; }
    WebContext const& web_context() const noexcept { return m_context; }
    DesktopEvents& events() const noexcept { return m_events; }

private:
    void handle_main_window_gone();
    void watch_commits(DesktopView& view);
    void warm_tab_view(ChildViewOptions options);
    // The tab's view made ahead, when `options` ask for it; the view made ahead is dropped
    // otherwise.
    std::unique_ptr<DesktopView> take_warm_tab(ChildViewOptions const& options);

    WebContext m_context;
    std::optional<std::filesystem::path> m_data_directory;
    std::map<ViewId, std::unique_ptr<DesktopView>> m_children;
    // The tab's view made ahead, under the bar, with its first page, and the options it was made
    // with: until the tab's creation takes it, nothing of it is told.
    std::unique_ptr<DesktopView> m_warm_tab;
    ChildViewOptions m_warm_tab_options;
    std::unique_ptr<CommandRouting> m_routing;
    DesktopEvents& m_events;
    std::unique_ptr<MainWindow> m_main_window;
    CommittedUrls* m_committed_urls = nullptr;
    std::optional<int> m_exit_code;
    bool m_running = false;
    bool m_main_window_gone = false;
};

} // namespace vrel::shell
