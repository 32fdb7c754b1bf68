#include "shell/shell_host.h"

#include "shell/desktop_shell.h"
#include "shell/glib_handles.h"
#include "shell/main_thread.h"
#include "shell/message_dialog.h"

#include <future>
#include <gtk/gtk.h>

namespace vrel::shell {

namespace {

constexpr char NO_SUCH_VIEW[] = "Janela ou visualização não encontrada";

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

void ShellHost::detach() {
    assert_main_thread();
    if (m_shell != nullptr)
        m_shell->publish_committed_urls(nullptr);
    m_shell = nullptr;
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
        if (m_shell == nullptr || m_shell->find_view(label) == nullptr)
            return fail(NO_SUCH_VIEW);
        m_shell->emit(label, std::string(event), payload_json);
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
        DesktopView* view = m_shell != nullptr ? m_shell->find_view(label) : nullptr;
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

Result<void> ShellHost::set_view_bounds(std::string_view label, ViewBounds bounds) {
    return on_main([&]() -> Result<void> {
        if (m_shell == nullptr)
            return fail(NO_SUCH_VIEW);
        return m_shell->set_child_bounds(label, bounds);
    });
}

Result<void> ShellHost::close_view(std::string_view label) {
    return on_main([&]() -> Result<void> {
        if (m_shell == nullptr)
            return fail(NO_SUCH_VIEW);
        return m_shell->close_child_view(label);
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
                GErrorPtr error(raw_error);
                (*done)(fail(error ? error->message : "Não foi possível abrir o link"));
            },
            pending);
    });
}

Result<bool> ShellHost::ask_question(Question question) {
    if (is_main_thread())
        return fail(HOST_OPERATION_UNAVAILABLE);
    std::promise<bool> answer;
    auto future = answer.get_future();
    post_to_main([&] { ask_question_dialog(question, [&answer](bool accepted) { answer.set_value(accepted); }); });
    return future.get();
}

Result<void> ShellHost::close_window(std::string_view label) {
    return on_main([&]() -> Result<void> {
        if (m_shell == nullptr || label != MAIN_WINDOW_LABEL)
            return fail(NO_SUCH_VIEW);
        m_shell->main_window().request_close();
        return {};
    });
}

Result<void> ShellHost::set_window_title(std::string_view label, std::string title) {
    return on_main([&]() -> Result<void> {
        if (m_shell == nullptr || label != MAIN_WINDOW_LABEL)
            return fail(NO_SUCH_VIEW);
        gtk_window_set_title(m_shell->main_window().window(), title.c_str());
        return {};
    });
}

Result<ViewBounds> ShellHost::window_bounds(std::string_view label) {
    return on_main([&]() -> Result<ViewBounds> {
        if (m_shell == nullptr || label != MAIN_WINDOW_LABEL)
            return fail(NO_SUCH_VIEW);
        int width = 0;
        int height = 0;
        gtk_window_get_size(m_shell->main_window().window(), &width, &height);
        return ViewBounds{0, 0, width, height};
    });
}

Result<bool> ShellHost::window_decorated(std::string_view label) {
    return on_main([&]() -> Result<bool> {
        if (m_shell == nullptr || m_shell->find_view(label) == nullptr)
            return fail(NO_SUCH_VIEW);
        return gtk_window_get_decorated(m_shell->main_window().window()) == TRUE;
    });
}

Result<std::size_t> ShellHost::count_web_view_windows() {
    return on_main([&]() -> Result<std::size_t> {
        if (m_shell == nullptr)
            return std::size_t{0};
        return m_shell->main_window_open() ? std::size_t{1} : std::size_t{0};
    });
}

} // namespace vrel::shell
