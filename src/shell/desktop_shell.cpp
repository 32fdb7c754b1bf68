#include "shell/desktop_shell.h"

#include "shell/main_thread.h"

#include <gtk/gtk.h>

namespace vrel::shell {

DesktopShell::DesktopShell(WebContext context, std::unique_ptr<CommandRouting> routing)
    : m_context(std::move(context)), m_routing(std::move(routing)) {}

std::unique_ptr<DesktopShell> DesktopShell::create(DesktopOptions options) {
    assert_main_thread();
    auto context = WebContext::create(options.web_view_data_directory, std::move(options.pages));
    std::unique_ptr<DesktopShell> shell(
        new DesktopShell(std::move(context), std::make_unique<CommandRouting>(std::move(options.routing))));
    auto tab_bar = DesktopView::create(shell->m_context, *shell->m_routing, MAIN_WINDOW_LABEL,
                                       std::move(options.main_navigation_policy));
    auto* self = shell.get();
    shell->m_main_window =
        MainWindow::create(std::move(tab_bar),
                           MainWindowOptions{options.visibility, std::move(options.window_state_file)},
                           [self] { self->handle_main_window_gone(); });
    shell->m_main_window->tab_bar().load(LOCAL_INDEX_URL);
    return shell;
}

DesktopShell::~DesktopShell() = default;

int DesktopShell::run() {
    assert_main_thread();
    if (!m_exit_code) {
        m_running = true;
        gtk_main();
        m_running = false;
    }
    return m_exit_code.value_or(0);
}

void DesktopShell::request_exit(int code) {
    assert_main_thread();
    if (m_exit_code)
        return;
    m_exit_code = code;
    if (m_running)
        gtk_main_quit();
}

void DesktopShell::handle_main_window_gone() {
    m_main_window_gone = true;
    request_exit(0);
}

DesktopView* DesktopShell::find_view(std::string_view label) const {
    if (m_main_window && !m_main_window_gone && m_main_window->tab_bar().label() == label)
        return &m_main_window->tab_bar();
    return nullptr;
}

std::optional<std::string> DesktopShell::view_url(std::string_view label) const {
    auto* view = find_view(label);
    if (view == nullptr || view->committed_url().empty())
        return std::nullopt;
    return view->committed_url();
}

void DesktopShell::emit(std::string_view label, std::string const& event, std::string const& payload_json) {
    if (auto* view = find_view(label))
        view->emit(event, payload_json);
}

} // namespace vrel::shell
