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
#include <future>
#include <gtk/gtk.h>
#include <unistd.h>

namespace vrel::shell {

namespace {

constexpr char NO_SUCH_VIEW[] = "Janela ou visualização não encontrada";
constexpr char LOOP_ENDED[] = "A janela já foi encerrada";

// Runs `work` on the main thread and returns its result: at once on the main thread, otherwise
// posted there while the calling thread waits.
template <typename Work> auto on_main(Work work) -> decltype(work()) {
    if (is_main_thread())
        return work();
    std::promise<decltype(work())> promise;
    auto future = promise.get_future();
    post_to_main([&promise, &work] { promise.set_value(work()); });
    return future.get();
}

// Main thread: the view named `label`, or null.
DesktopView* view_named(DesktopShell* shell, std::string_view label) {
    auto const view = view_from_label(label);
    return shell != nullptr && view ? shell->find_view(*view) : nullptr;
}

// Runs `work` on the main thread without waiting for it.
template <typename Work> void on_main_detached(Work work) {
    if (is_main_thread())
        work();
    else
        post_to_main(std::move(work));
}

} // namespace

void ShellHost::attach(DesktopShell& shell) {
    assert_main_thread();
    m_shell = &shell;
    m_shell->publish_committed_urls(&m_committed_urls);
    if (m_pending_exit)
        m_shell->request_exit(*m_pending_exit);
}

// A question between ask_question and its answer: the answer comes from the dialog, or a
// failure from detach, whichever is first.
struct ShellHost::PendingQuestion {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<Result<bool>> answer;

    void settle(Result<bool> result) {
        std::lock_guard lock(mutex);
        if (!answer)
            answer = std::move(result);
        answered.notify_all();
    }
};

void ShellHost::detach() {
    assert_main_thread();
    if (m_shell != nullptr)
        m_shell->publish_committed_urls(nullptr);
    m_shell = nullptr;
    std::set<std::shared_ptr<PendingQuestion>> waiting;
    {
        std::lock_guard lock(m_questions_mutex);
        m_loop_ended = true;
        waiting.swap(m_questions);
    }
    for (auto const& question : waiting)
        question->settle(fail(LOOP_ENDED));
}

// Read where the caller is: no trip to the main thread, whose view of the URLs this mirrors.
Result<std::string> ShellHost::view_url(std::string_view label) {
    auto url = m_committed_urls.find(label);
    if (!url)
        return fail(NO_SUCH_VIEW);
    if (url->empty())
        return fail("Nenhum documento carregado");
    return std::move(*url);
}

Result<void> ShellHost::emit(std::string_view label, std::string_view event, std::string payload_json) {
    return on_main([&]() -> Result<void> {
        DesktopView* view = view_named(m_shell, label);
        if (view == nullptr)
            return fail(NO_SUCH_VIEW);
        view->emit(std::string(event), payload_json);
        return {};
    });
}

void ShellHost::show_message(std::string text, MessageKind kind) {
    on_main_detached([text = std::move(text), kind] { show_message_dialog(text, kind); });
}

void ShellHost::request_exit(int code) {
    on_main_detached([this, code] {
        if (m_shell != nullptr)
            m_shell->request_exit(code);
        else if (!m_pending_exit)
            m_pending_exit = code;
    });
}

template <typename Work> Result<void> ShellHost::with_view(std::string_view label, Work work) {
    return on_main([&]() -> Result<void> {
        DesktopView* view = view_named(m_shell, label);
        if (view == nullptr)
            return fail(NO_SUCH_VIEW);
        work(*view);
        return {};
    });
}

Result<void> ShellHost::create_child_view(ChildViewOptions options) {
    return on_main([&]() -> Result<void> {
        if (m_shell == nullptr)
            return fail(NO_SUCH_VIEW);
        return m_shell->create_child_view(options);
    });
}

Result<void> ShellHost::navigate_view(std::string_view label, std::string url) {
    return with_view(label, [&](DesktopView& view) { view.load(url); });
}

Result<void> ShellHost::show_view(std::string_view label) {
    return with_view(label, [](DesktopView& view) { gtk_widget_show(view.widget()); });
}

Result<void> ShellHost::hide_view(std::string_view label) {
    return with_view(label, [](DesktopView& view) { gtk_widget_hide(view.widget()); });
}

Result<void> ShellHost::focus_view(std::string_view label) {
    return with_view(label, [](DesktopView& view) { gtk_widget_grab_focus(view.widget()); });
}

Result<void> ShellHost::close_view(std::string_view label) {
    return on_main([&]() -> Result<void> {
        auto const view = view_from_label(label);
        if (m_shell == nullptr || !view)
            return fail(NO_SUCH_VIEW);
        return m_shell->close_child_view(*view);
    });
}

// GIO launches the handler asynchronously: the main thread never waits for it.
void ShellHost::open_with_system(std::string url, std::move_only_function<void(Result<void>)> done) {
    on_main_detached([url = std::move(url), done = std::move(done)]() mutable {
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
    });
}

Result<bool> ShellHost::ask_question(Question question) {
    if (is_main_thread())
        return fail(HOST_OPERATION_UNAVAILABLE);
    auto pending = std::make_shared<PendingQuestion>();
    {
        // Checked and registered under the lock that detach takes: a question either fails here
        // or is failed by detach, never left waiting for a loop that has ended.
        std::lock_guard lock(m_questions_mutex);
        if (loop_ended())
            return fail(LOOP_ENDED);
        m_questions.insert(pending);
    }
    post_to_main([pending, question = std::move(question)] {
        ask_question_dialog(question, [pending](bool accepted) { pending->settle(accepted); });
    });
    Result<bool> answer = fail(LOOP_ENDED);
    {
        std::unique_lock lock(pending->mutex);
        pending->answered.wait(lock, [&] { return pending->answer.has_value(); });
        answer = std::move(*pending->answer);
    }
    std::lock_guard lock(m_questions_mutex);
    m_questions.erase(pending);
    return answer;
}

void ShellHost::evaluate_script(std::string_view label, std::string script,
                                std::move_only_function<void(Result<std::string>)> done) {
    if (loop_ended())
        return done(fail(LOOP_ENDED));
    // Always by way of the loop, also on the main thread: `done` never runs inside this call.
    post_to_main([this, label = std::string(label), script = std::move(script), done = std::move(done)]() mutable {
        DesktopView* view = view_named(m_shell, label);
        if (view == nullptr)
            return done(fail(NO_SUCH_VIEW));
        evaluate_in_page_world(view->web_view(), script, std::move(done));
    });
}

Result<void> ShellHost::run_on_main(std::move_only_function<void()> task) {
    if (loop_ended())
        return fail(LOOP_ENDED);
    post_to_main(std::move(task));
    return {};
}

// WebKit starts its helpers from this process, directly or through one another.
Result<std::vector<std::uint32_t>> ShellHost::engine_process_ids() {
    return platform::webkit_helper_descendants(static_cast<std::uint32_t>(::getpid()));
}

bool ShellHost::has_view(std::string_view label) {
    return on_main([&] { return view_named(m_shell, label) != nullptr; });
}

template <typename Work> auto ShellHost::with_window(std::string_view label, Work work) -> decltype(work(nullptr)) {
    return on_main([&]() -> decltype(work(nullptr)) {
        // Every view of ours lives in the main window.
        bool names_main_window = m_shell != nullptr && m_shell->main_window_open() &&
                                 (label == MAIN_LABEL || view_named(m_shell, label) != nullptr);
        if (!names_main_window)
            return fail(NO_SUCH_VIEW);
        return work(m_shell->main_window().window());
    });
}

Result<void> ShellHost::minimize_window(std::string_view label) {
    return with_window(label, [](GtkWindow* window) -> Result<void> {
        minimize(window);
        return {};
    });
}

Result<bool> ShellHost::window_maximized(std::string_view label) {
    return with_window(label, [](GtkWindow* window) { return window_is_maximized(window); });
}

Result<void> ShellHost::set_window_maximized(std::string_view label, bool maximized) {
    return with_window(label, [maximized](GtkWindow* window) -> Result<void> {
        set_maximized(window, maximized);
        return {};
    });
}

Result<bool> ShellHost::window_fullscreen(std::string_view label) {
    return with_window(label, [](GtkWindow* window) { return window_is_fullscreen(window); });
}

Result<void> ShellHost::set_window_fullscreen(std::string_view label, bool fullscreen) {
    return with_window(label, [fullscreen](GtkWindow* window) -> Result<void> {
        set_fullscreen(window, fullscreen);
        return {};
    });
}

Result<void> ShellHost::popup_menu(std::string_view label, std::vector<MenuItem> items) {
    return with_window(label, [&](GtkWindow* window) {
        return popup_menu_at_pointer(window, items, m_shell->events());
    });
}

Result<void> ShellHost::close_window(std::string_view label) {
    return on_main([&]() -> Result<void> {
        if (m_shell == nullptr || label != MAIN_LABEL)
            return fail(NO_SUCH_VIEW);
        m_shell->main_window().request_close();
        return {};
    });
}

Result<void> ShellHost::set_window_title(std::string_view label, std::string title) {
    return on_main([&]() -> Result<void> {
        if (m_shell == nullptr || label != MAIN_LABEL)
            return fail(NO_SUCH_VIEW);
        gtk_window_set_title(m_shell->main_window().window(), title.c_str());
        return {};
    });
}

Result<bool> ShellHost::window_decorated(std::string_view label) {
    return on_main([&]() -> Result<bool> {
        if (view_named(m_shell, label) == nullptr)
            return fail(NO_SUCH_VIEW);
        return gtk_window_get_decorated(m_shell->main_window().window()) == TRUE;
    });
}

Result<std::size_t> ShellHost::count_web_view_windows() {
    return on_main([&]() -> Result<std::size_t> {
        if (m_shell == nullptr)
            return std::size_t{0};
        // The main window holds the tab bar view under its own label; a child view (a tab) is a
        // view labelled otherwise, and then the window no longer counts.
        bool counts = m_shell->main_window_open() && m_shell->child_view_count() == 0;
        return counts ? std::size_t{1} : std::size_t{0};
    });
}

} // namespace vrel::shell
