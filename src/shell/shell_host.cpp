#include "shell/shell_host.h"

#include "platform/glib/glib_handles.h"
#include "platform/proc/engine_processes.h"
#include "shell/desktop_shell.h"
#include "shell/main_thread.h"
#include "shell/message_dialog.h"
#include "shell/script_evaluation.h"
#include "shell/tab_menu.h"
#include "shell/window_actions.h"

#include <condition_variable>
#include <gtk/gtk.h>
#include <unistd.h>

namespace vrel::shell {

namespace {

constexpr char NO_SUCH_VIEW[] = "Janela ou visualização não encontrada";
constexpr char LOOP_ENDED[] = "A janela já foi encerrada";

// Runs `work` on the main thread without waiting for it.
template <typename Work> void on_main_detached(Work work) {
    if (is_main_thread())
        work();
    else
        post_to_main(std::move(work));
}

} // namespace

// Settled once, by the main thread's answer or by detach, whichever is first.
template <typename T> struct PendingAnswer {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<Result<T>> answer;

    // Whether nothing settled it yet: a step that detach gave up on must not run any more.
    bool open() {
        std::lock_guard lock(mutex);
        return !answer.has_value();
    }

    void settle(Result<T> result) {
        std::lock_guard lock(mutex);
        if (!answer)
            answer = std::move(result);
        answered.notify_all();
    }

    Result<T> wait() {
        std::unique_lock lock(mutex);
        answered.wait(lock, [&] { return answer.has_value(); });
        return std::move(*answer);
    }
};

namespace {

// A step posted to the main loop. When the loop drops it without running it, the waiting thread
// learns so instead of waiting for ever.
struct PostedStep {
    std::shared_ptr<PendingAnswer<void>> pending;
    std::move_only_function<void()> step;

    PostedStep(std::shared_ptr<PendingAnswer<void>> pending_, std::move_only_function<void()> step_)
        : pending(std::move(pending_)), step(std::move(step_)) {}
    PostedStep(PostedStep&&) noexcept = default;
    PostedStep& operator=(PostedStep&&) = delete;
    ~PostedStep() {
        if (pending)
            pending->settle(fail(LOOP_ENDED));
    }

    void operator()() {
        // The main thread runs steps and detach one after the other: open here means not given up.
        if (!pending->open())
            return;
        step();
        pending->settle({});
    }
};

} // namespace

void ShellHost::attach(DesktopShell& shell) {
    assert_main_thread();
    m_shell = &shell;
    m_shell->publish_committed_urls(&m_committed_urls);
    if (m_pending_exit)
        m_shell->request_exit(*m_pending_exit);
}

void ShellHost::detach() {
    assert_main_thread();
    if (m_shell != nullptr)
        m_shell->publish_committed_urls(nullptr);
    m_shell = nullptr;
    std::set<std::shared_ptr<PendingAnswer<bool>>> questions;
    std::set<std::shared_ptr<PendingAnswer<void>>> steps;
    {
        std::lock_guard lock(m_waiting_mutex);
        m_loop_ended = true;
        questions.swap(m_questions);
        steps.swap(m_steps);
    }
    for (auto const& question : questions)
        question->settle(fail(LOOP_ENDED));
    for (auto const& step : steps)
        step->settle(fail(LOOP_ENDED));
}

template <typename T> Result<void> ShellHost::expect(std::shared_ptr<PendingAnswer<T>> const& pending) {
    // Checked and registered under the lock that detach takes: an answer is either refused here
    // or failed by detach, never left waiting for a loop that has ended.
    std::lock_guard lock(m_waiting_mutex);
    if (loop_ended())
        return fail(LOOP_ENDED);
    if constexpr (std::is_same_v<T, bool>)
        m_questions.insert(pending);
    else
        m_steps.insert(pending);
    return {};
}

DesktopView* ShellHost::find(ViewId view) const {
    assert_main_thread();
    return m_shell != nullptr ? m_shell->find_view(view) : nullptr;
}

template <typename Work> Result<void> ShellHost::with_view(ViewId view, Work work) {
    DesktopView* found = find(view);
    if (found == nullptr)
        return fail(NO_SUCH_VIEW);
    work(*found);
    return {};
}

template <typename Work> auto ShellHost::with_window(Work work) -> decltype(work(nullptr)) {
    if (!is_open())
        return fail(NO_SUCH_VIEW);
    return work(m_shell->main_window().window());
}

// ViewHost

Result<void> ShellHost::create_child_view(ChildViewOptions options) {
    assert_main_thread();
    if (m_shell == nullptr)
        return fail(NO_SUCH_VIEW);
    return m_shell->create_child_view(options);
}

bool ShellHost::exists(ViewId view) { return find(view) != nullptr; }

Result<void> ShellHost::navigate(ViewId view, std::string url) {
    return with_view(view, [&](DesktopView& found) { found.load(url); });
}

Result<void> ShellHost::show(ViewId view) {
    return with_view(view, [](DesktopView& found) { gtk_widget_show(found.widget()); });
}

Result<void> ShellHost::hide(ViewId view) {
    return with_view(view, [](DesktopView& found) { gtk_widget_hide(found.widget()); });
}

Result<void> ShellHost::focus(ViewId view) {
    return with_view(view, [](DesktopView& found) { gtk_widget_grab_focus(found.widget()); });
}

Result<void> ShellHost::emit(ViewId view, std::string_view event, std::string payload_json) {
    return with_view(view, [&](DesktopView& found) { found.emit(std::string(event), std::move(payload_json)); });
}

void ShellHost::evaluate_script(ViewId view, std::string script,
                                std::move_only_function<void(Result<std::string>)> done) {
    assert_main_thread();
    if (loop_ended())
        return done(fail(LOOP_ENDED));
    // Started at once: the acquire of a call waits for this answer, and the engine's completion
    // never runs inside the call. Only a view that is not there is answered by way of the loop.
    DesktopView* found = find(view);
    if (found == nullptr)
        return post_to_main([done = std::move(done)]() mutable { done(fail(NO_SUCH_VIEW)); });
    evaluate_in_page_world(found->web_view(), script, std::move(done));
}

// No trip to the main thread, whose view of the URLs this mirrors.
Result<std::string> ShellHost::committed_url(ViewId view) {
    auto url = m_committed_urls.find(view);
    if (!url)
        return fail(NO_SUCH_VIEW);
    if (url->empty())
        return fail("Nenhum documento carregado");
    return std::move(*url);
}

// WindowHost

bool ShellHost::is_open() {
    assert_main_thread();
    return m_shell != nullptr && m_shell->main_window_open();
}

Result<void> ShellHost::set_title(std::string title) {
    return with_window([&](GtkWindow* window) -> Result<void> {
        gtk_window_set_title(window, title.c_str());
        return {};
    });
}

Result<void> ShellHost::minimize() {
    return with_window([](GtkWindow* window) -> Result<void> {
        shell::minimize(window);
        return {};
    });
}

Result<bool> ShellHost::maximized() {
    return with_window([](GtkWindow* window) { return window_is_maximized(window); });
}

Result<void> ShellHost::set_maximized(bool maximized) {
    return with_window([maximized](GtkWindow* window) -> Result<void> {
        shell::set_maximized(window, maximized);
        return {};
    });
}

Result<bool> ShellHost::fullscreen() {
    return with_window([](GtkWindow* window) { return window_is_fullscreen(window); });
}

Result<void> ShellHost::set_fullscreen(bool fullscreen) {
    return with_window([fullscreen](GtkWindow* window) -> Result<void> {
        shell::set_fullscreen(window, fullscreen);
        return {};
    });
}

Result<void> ShellHost::request_close() {
    return with_window([&](GtkWindow*) -> Result<void> {
        m_shell->main_window().request_close();
        return {};
    });
}

Result<void> ShellHost::pop_up_menu(std::vector<MenuItem> items) {
    return with_window([&](GtkWindow* window) { return popup_menu_at_pointer(window, items, m_shell->events()); });
}

Result<bool> ShellHost::decorated() {
    return with_window([](GtkWindow* window) -> Result<bool> { return gtk_window_get_decorated(window) == TRUE; });
}

Result<std::size_t> ShellHost::web_view_window_count() {
    assert_main_thread();
    if (m_shell == nullptr)
        return std::size_t{0};
    // The main window holds the tab bar view, its own; with a child view (a tab) it no longer
    // counts.
    bool counts = m_shell->main_window_open() && m_shell->child_view_count() == 0;
    return counts ? std::size_t{1} : std::size_t{0};
}

void ShellHost::request_exit(int code) {
    on_main_detached([this, code] {
        if (m_shell != nullptr)
            m_shell->request_exit(code);
        else if (!m_pending_exit)
            m_pending_exit = code;
    });
}

Result<void> ShellHost::run_on_main(std::move_only_function<void()> task) {
    if (loop_ended())
        return fail(LOOP_ENDED);
    post_to_main(std::move(task));
    return {};
}

Result<void> ShellHost::run_on_main_and_wait(std::move_only_function<void()> step) {
    if (is_main_thread()) {
        if (loop_ended())
            return fail(LOOP_ENDED);
        step();
        return {};
    }
    auto pending = std::make_shared<PendingAnswer<void>>();
    TRY(expect(pending));
    post_to_main(PostedStep(pending, std::move(step)));
    auto outcome = pending->wait();
    std::lock_guard lock(m_waiting_mutex);
    m_steps.erase(pending);
    return outcome;
}

// DialogHost

void ShellHost::show_message(std::string text, MessageKind kind) {
    on_main_detached([text = std::move(text), kind] { show_message_dialog(text, kind); });
}

Result<bool> ShellHost::ask_question(Question question) {
    if (is_main_thread())
        return fail(HOST_OPERATION_UNAVAILABLE);
    auto pending = std::make_shared<PendingAnswer<bool>>();
    TRY(expect(pending));
    post_to_main([pending, question = std::move(question)] {
        ask_question_dialog(question, [pending](bool accepted) { pending->settle(accepted); });
    });
    auto answer = pending->wait();
    std::lock_guard lock(m_waiting_mutex);
    m_questions.erase(pending);
    return answer;
}

// SystemHost

// GIO launches the handler asynchronously: the main thread never waits for it.
void ShellHost::open_with_system(std::string url, std::move_only_function<void(Result<void>)> done) {
    assert_main_thread();
    auto* pending = std::make_unique<std::move_only_function<void(Result<void>)>>(std::move(done)).release();
    g_app_info_launch_default_for_uri_async(
        url.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::move_only_function<void(Result<void>)>> done(
                static_cast<std::move_only_function<void(Result<void>)>*>(data));
            GError* raw_error = nullptr;
            if (g_app_info_launch_default_for_uri_finish(result, &raw_error))
                return (*done)({});
            glib::GErrorPtr error(raw_error);
            (*done)(fail(error ? error->message : "Não foi possível abrir o link"));
        },
        pending);
}

// WebKit starts its helpers from this process, directly or through one another.
Result<std::vector<std::uint32_t>> ShellHost::engine_process_ids() {
    return platform::webkit_helper_descendants(static_cast<std::uint32_t>(::getpid()));
}

} // namespace vrel::shell
