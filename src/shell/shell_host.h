#pragma once
// The Host that command bodies use to reach the window and the views, carried out on the main
// thread: called there it runs at once; called elsewhere it is posted to the main loop, and the
// methods that return something wait for the main thread's answer (only workers and the
// program's own threads do; the main thread never waits for them).
//
// Window operations name the main window by its label "quivra" or by the label of any view it
// holds. Once detached (the loop has ended), questions and tasks for the main thread fail
// instead of waiting for a loop that no longer runs.

#include "core/app/host.h"
#include "shell/committed_urls.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

typedef struct _GtkWindow GtkWindow;

namespace vrel::shell {

class DesktopShell;

class ShellHost final : public Host {
public:
    // Main thread. From here on the host acts on `shell`, which must outlive every later call.
    // An exit requested before is carried out now.
    void attach(DesktopShell& shell);
    // Main thread. From here on every view and window operation fails as if nothing were open,
    // and questions and main-thread tasks fail at once; a question still waiting for its answer
    // fails now. Called when the loop has ended.
    void detach();

    Result<std::string> view_url(std::string_view label) override;
    Result<void> emit(std::string_view label, std::string_view event, std::string payload_json) override;
    void show_message(std::string text, MessageKind kind) override;
    void request_exit(int code) override;

    Result<void> create_child_view(ChildViewOptions options) override;
    bool has_view(std::string_view label) override;
    Result<void> navigate_view(std::string_view label, std::string url) override;
    Result<void> show_view(std::string_view label) override;
    Result<void> hide_view(std::string_view label) override;
    Result<void> focus_view(std::string_view label) override;
    Result<void> close_view(std::string_view label) override;
    Result<void> close_window(std::string_view label) override;
    Result<void> set_window_title(std::string_view label, std::string title) override;
    Result<bool> window_decorated(std::string_view label) override;
    Result<void> minimize_window(std::string_view label) override;
    Result<bool> window_maximized(std::string_view label) override;
    Result<void> set_window_maximized(std::string_view label, bool maximized) override;
    Result<bool> window_fullscreen(std::string_view label) override;
    Result<void> set_window_fullscreen(std::string_view label, bool fullscreen) override;
    Result<void> popup_menu(std::string_view label, std::vector<MenuItem> items) override;
    Result<std::size_t> count_web_view_windows() override;
    void open_with_system(std::string url, std::move_only_function<void(Result<void>)> done) override;
    // Fails at once on the main thread, which must never wait for the user, and once detached.
    Result<bool> ask_question(Question question) override;
    // Once detached, `done` gets a failure at once, on the calling thread.
    void evaluate_script(std::string_view label, std::string script,
                         std::move_only_function<void(Result<std::string>)> done) override;
    Result<void> run_on_main(std::move_only_function<void()> task) override;
    Result<std::vector<std::uint32_t>> engine_process_ids() override;

    struct PendingQuestion;

private:
    // Main thread: runs `work` on the view `label`, or fails when there is no such view.
    template <typename Work> Result<void> with_view(std::string_view label, Work work);
    // Main thread: runs `work` on the main window when `label` names it or a view in it, or
    // fails when there is no such window.
    template <typename Work> auto with_window(std::string_view label, Work work) -> decltype(work(nullptr));
    bool loop_ended() const noexcept { return m_loop_ended.load(); }

    // Main thread only.
    DesktopShell* m_shell = nullptr;
    std::optional<int> m_pending_exit;
    // Any thread: what view_url answers, kept by the attached shell.
    CommittedUrls m_committed_urls;
    // Any thread: set by detach, under m_questions_mutex; the questions waiting for an answer.
    std::atomic<bool> m_loop_ended = false;
    std::mutex m_questions_mutex;
    std::set<std::shared_ptr<PendingQuestion>> m_questions;
};

} // namespace vrel::shell
