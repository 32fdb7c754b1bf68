#pragma once
// The four seams of core/ground/host.h on GTK and WebKit: the web views and the main window of the
// attached DesktopShell, the message and question dialogs, the system's URI handlers and /proc.
//
// The view and window calls are made on the main thread, where they are carried out at once; made
// on another thread they are a broken invariant, which ends the process (assert_main_thread). A
// command task reaches them through run_on_main_and_wait: one step posted to the main loop, which
// the task waits for. The calls that any thread may make (committed_url, request_exit, run_on_main,
// show_message, engine_process_ids) never wait for the main thread; ask_question waits for the
// person, on the blocking pool.
//
// Once detached (the loop has ended), every view and window call fails as if nothing were open, and
// questions, steps and main-thread tasks fail instead of waiting for a loop that no longer runs; a
// question or a step still waiting fails then.

#include "core/ground/host.h"
#include "shell/committed_urls.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace vrel::shell {

class DesktopShell;
class DesktopView;

// An answer a worker or a blocking thread waits for, which the main thread gives, or a failure when
// the loop ends first (shell_host.cpp).
template <typename T> struct PendingAnswer;

class ShellHost final : public ViewHost, public WindowHost, public DialogHost, public SystemHost {
public:
    // Main thread. From here on the host acts on `shell`, which must outlive every later call.
    // An exit requested before is carried out now.
    void attach(DesktopShell& shell);
    // Main thread. Called when the loop has ended: see the top of this file.
    void detach();

    // ViewHost
    Result<void> create_child_view(ChildViewOptions options) override;
    bool exists(ViewId view) override;
    Result<void> navigate(ViewId view, std::string url) override;
    Result<void> show(ViewId view) override;
    Result<void> hide(ViewId view) override;
    Result<void> focus(ViewId view) override;
    Result<void> emit(ViewId view, std::string_view event, std::string payload_json) override;
    // Once detached, `done` gets a failure at once.
    void evaluate_script(ViewId view, std::string script,
                         std::move_only_function<void(Result<std::string>)> done) override;
    // Read where the caller is, from the URLs the attached shell keeps up to date.
    Result<std::string> committed_url(ViewId view) override;

    // WindowHost
    bool is_open() override;
    Result<void> set_title(std::string title) override;
    Result<void> minimize() override;
    Result<bool> maximized() override;
    Result<void> set_maximized(bool maximized) override;
    Result<bool> fullscreen() override;
    Result<void> set_fullscreen(bool fullscreen) override;
    Result<void> request_close() override;
    Result<void> pop_up_menu(std::vector<MenuItem> items) override;
    Result<bool> decorated() override;
    Result<std::size_t> web_view_window_count() override;
    void request_exit(int code) override;
    Result<void> run_on_main(std::move_only_function<void()> task) override;
    Result<void> run_on_main_and_wait(std::move_only_function<void()> step) override;

    // DialogHost
    void show_message(std::string text, MessageKind kind) override;
    // Fails at once on the main thread, which must never wait for the person, and once detached.
    Result<bool> ask_question(Question question) override;

    // SystemHost
    void open_with_system(std::string url, std::move_only_function<void(Result<void>)> done) override;
    Result<std::vector<std::uint32_t>> engine_process_ids() override;

private:
    // Main thread: the view `view`, or null when it is not there (or nothing is attached).
    DesktopView* find(ViewId view) const;
    // Main thread: runs `work` on the view, or fails when it is not there.
    template <typename Work> Result<void> with_view(ViewId view, Work work);
    // Main thread: runs `work` on the main window, or fails when it is gone.
    template <typename Work> auto with_window(Work work) -> decltype(work(nullptr));
    // Any thread: registers an answer that detach fails, or fails when the loop has ended already.
    template <typename T> Result<void> expect(std::shared_ptr<PendingAnswer<T>> const& pending);
    bool loop_ended() const noexcept { return m_loop_ended.load(); }

    // Main thread only.
    DesktopShell* m_shell = nullptr;
    std::optional<int> m_pending_exit;
    // Any thread: what committed_url answers, kept by the attached shell.
    CommittedUrls m_committed_urls;
    // Any thread: set by detach, under m_waiting_mutex; the answers still waited for.
    std::atomic<bool> m_loop_ended = false;
    std::mutex m_waiting_mutex;
    std::set<std::shared_ptr<PendingAnswer<bool>>> m_questions;
    std::set<std::shared_ptr<PendingAnswer<void>>> m_steps;
};

} // namespace vrel::shell
