#pragma once
// The running desktop on the main thread: the shared web context, the main window with its
// tab bar view, the views by id, and the exit code the event loop ends with.
//
// Main thread only; other threads reach it through post_to_main (ShellHost's steps and tasks).

#include "core/app/host.h"
#include "core/app/view_id.h"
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
    // Where every window and view event goes (required); it must outlive the shell.
    DesktopEvents* events = nullptr;
};

class DesktopShell {
public:
    // Builds the context and the main window, whose tab bar view starts loading the tab bar page.
    static std::unique_ptr<DesktopShell> create(DesktopOptions options);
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
    // views share the shell's one web context. Fails when the view exists already, it is the tab
    // bar's, the window is gone or the view asks for a web-view data folder other than the
    // shell's.
    Result<void> create_child_view(ChildViewOptions const& options);

    // How many child views the main window holds now.
    std::size_t child_view_count() const noexcept { return m_children.size(); }

    MainWindow& main_window() const noexcept { return *m_main_window; }
    // False once the main window has been destroyed.
    bool main_window_open() const noexcept { return !m_main_window_gone; }
    WebContext const& web_context() const noexcept { return m_context; }
    DesktopEvents& events() const noexcept { return m_events; }

private:
    DesktopShell(WebContext context, std::optional<std::filesystem::path> data_directory,
                 std::unique_ptr<CommandRouting> routing, DesktopEvents& events);
    void handle_main_window_gone();
    void watch_commits(DesktopView& view);

    WebContext m_context;
    std::optional<std::filesystem::path> m_data_directory;
    std::map<ViewId, std::unique_ptr<DesktopView>> m_children;
    // The tab's view, made while the tab bar loads, with its web process warming up: the tab's
    // creation takes it instead of starting a process of its own. Nothing shows it before then.
    std::unique_ptr<DesktopView> m_warm_tab;
    std::unique_ptr<CommandRouting> m_routing;
    DesktopEvents& m_events;
    std::unique_ptr<MainWindow> m_main_window;
    CommittedUrls* m_committed_urls = nullptr;
    std::optional<int> m_exit_code;
    bool m_running = false;
    bool m_main_window_gone = false;
};

} // namespace vrel::shell
