#pragma once
// The Host that command bodies use to reach the window and the views, carried out on the main
// thread: called there it runs at once; called elsewhere it is posted to the main loop, and the
// methods that return something wait for the main thread's answer (only workers and the
// program's own threads do; the main thread never waits for them).

#include "core/app/host.h"
#include "shell/committed_urls.h"

#include <optional>

namespace vrel::shell {

class DesktopShell;

class ShellHost final : public Host {
public:
    // Main thread. From here on the host acts on `shell`, which must outlive every later call.
    // An exit requested before is carried out now.
    void attach(DesktopShell& shell);
    // Main thread. From here on every view and window operation fails as if nothing were open.
    void detach();

    Result<std::string> view_url(std::string_view label) override;
    Result<void> emit(std::string_view label, std::string_view event, std::string payload_json) override;
    void show_message(std::string text, MessageKind kind) override;
    void request_exit(int code) override;

    Result<void> create_child_view(ChildViewOptions options) override;
    Result<void> navigate_view(std::string_view label, std::string url) override;
    Result<void> show_view(std::string_view label) override;
    Result<void> hide_view(std::string_view label) override;
    Result<void> focus_view(std::string_view label) override;
    Result<void> set_view_bounds(std::string_view label, ViewBounds bounds) override;
    Result<void> close_view(std::string_view label) override;
    Result<void> close_window(std::string_view label) override;
    Result<void> set_window_title(std::string_view label, std::string title) override;
    Result<ViewBounds> window_bounds(std::string_view label) override;
    Result<bool> window_decorated(std::string_view label) override;
    Result<std::size_t> count_web_view_windows() override;
    void open_with_system(std::string url, std::move_only_function<void(Result<void>)> done) override;
    // Fails at once on the main thread, which must never wait for the user.
    Result<bool> ask_question(Question question) override;

private:
    // Main thread: runs `work` on the view `label`, or fails when there is no such view.
    template <typename Work> Result<void> with_view(std::string_view label, Work work);

    // Main thread only.
    DesktopShell* m_shell = nullptr;
    std::optional<int> m_pending_exit;
    // Any thread: what view_url answers, kept by the attached shell.
    CommittedUrls m_committed_urls;
};

} // namespace vrel::shell
