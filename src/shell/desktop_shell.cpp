/*
 * Builds and runs the desktop window. create makes one web context and one routing, which every
 * view shares, puts the tab bar in a main window, loads the local index there and may start a tab
 * view early. Child views are kept by id in m_children, and each view's committed URL is copied
 * into an optional CommittedUrls table, which is emptied whenever the views go. run enters the GTK
 * loop unless an exit code is already set; request_exit and the loss of the main window both end
 * it.
 */
#include "shell/desktop_shell.h"

#include "core/util/fatal.h"
#include "shell/main_thread.h"

#include <gtk/gtk.h>

namespace vrel::shell {

namespace {

// A widget with no parent is left alone, so calling this on a view that was already removed does
// nothing.
void remove_from_parent(GtkWidget* widget) {
    if (GtkWidget* parent = gtk_widget_get_parent(widget))
        gtk_container_remove(GTK_CONTAINER(parent), widget);
}

} // namespace

DesktopShell::DesktopShell(MadeByCreate, WebContext context, std::optional<std::filesystem::path> data_directory,
                           std::unique_ptr<CommandRouting> routing, DesktopEvents& events)
    : m_context(std::move(context)), m_data_directory(std::move(data_directory)), m_routing(std::move(routing)),
      m_events(events) {}

std::unique_ptr<DesktopShell> DesktopShell::create(DesktopOptions options) {
    assert_main_thread();
    // The shell and every view it creates keep a reference to the events, so an absent one is
    // fatal.
    check(options.events != nullptr);
    if (!options.prefetch_host.empty())
        prefetch_dns(options.prefetch_host);
    auto context = WebContext::create(options.web_view_data_directory, std::move(options.pages));
    auto shell = std::make_unique<DesktopShell>(MadeByCreate(), std::move(context), options.web_view_data_directory,
                                                std::make_unique<CommandRouting>(std::move(options.routing)),
                                                *options.events);
    auto tab_bar = DesktopView::create(shell->m_context, *shell->m_routing, shell->m_events, ViewId::TabBar);
    auto* self = shell.get();
    shell->m_main_window =
        MainWindow::create(std::move(tab_bar),
                           MainWindowOptions{options.visibility, std::move(options.window_state_file)},
                           shell->m_events, [self] { self->handle_main_window_gone(); });
    // The observer is attached before the index loads, so the bar's first commit is recorded too.
    shell->watch_commits(shell->m_main_window->tab_bar());
    shell->m_main_window->tab_bar().load(LOCAL_INDEX_URL);
    if (options.tab_view)
        shell->warm_tab_view(std::move(*options.tab_view));
    return shell;
}

// A web process takes longer to start than the bar takes to load and ask for the tab, and a view
// draws its first frame long after it is shown: the tab's view starts now, beside the bar's, shown
// where the tab will be, so that its page is on screen when the bar's "start" takes it. Laid out
// hidden, it would show a stale frame once shown.
void DesktopShell::warm_tab_view(ChildViewOptions options) {
    m_warm_tab = DesktopView::create(m_context, *m_routing, m_events, options.view);
    if (!options.initialization_script.empty())
        m_warm_tab->add_initialization_script(options.initialization_script);
    m_main_window->add_child_view(*m_warm_tab);
    m_warm_tab->warm_up(options.url);
    m_warm_tab_options = std::move(options);
}

std::unique_ptr<DesktopView> DesktopShell::take_warm_tab(ChildViewOptions const& options) {
    // A request for a different view keeps the warm view for later. A request for the same view
    // reuses it only when the URL and the script also match.
    if (!m_warm_tab || options.view != m_warm_tab_options.view)
        return nullptr;
    if (options.url == m_warm_tab_options.url &&
        options.initialization_script == m_warm_tab_options.initialization_script)
        return std::move(m_warm_tab);
    // Same view but a different URL or script: the warm view leaves the window and is destroyed,
    // and the caller builds a fresh one.
    remove_from_parent(m_warm_tab->widget());
    m_warm_tab.reset();
    return nullptr;
}

DesktopShell::~DesktopShell() {
    if (m_committed_urls != nullptr)
        m_committed_urls->clear();
    // Child views, the warm one too, go before the window that holds them.
    for (auto& [id, child] : m_children)
        remove_from_parent(child->widget());
    m_children.clear();
    if (m_warm_tab)
        remove_from_parent(m_warm_tab->widget());
    m_warm_tab.reset();
}

int DesktopShell::run() {
    assert_main_thread();
    // An exit requested before run, for example by the window closing during create, skips the
    // loop entirely.
    if (!m_exit_code) {
        m_running = true;
        gtk_main();
        m_running = false;
    }
    // The loop has ended: waiting for the store's last write can no longer stall the window.
    if (m_main_window)
        m_main_window->flush_state();
    return m_exit_code.value_or(0);
}

void DesktopShell::request_exit(int code) {
    assert_main_thread();
    // Only the first exit code counts; later requests are ignored.
    if (m_exit_code)
        return;
    m_exit_code = code;
    // Outside the loop the code is only recorded, and run then skips gtk_main.
    if (m_running)
        gtk_main_quit();
}

void DesktopShell::watch_commits(DesktopView& view) {
    if (m_committed_urls != nullptr)
        m_committed_urls->set(view.id(), view.committed_url());
    view.set_commit_observer([this](DesktopView const& committed) {
        if (m_committed_urls != nullptr)
            m_committed_urls->set(committed.id(), committed.committed_url());
    });
}

void DesktopShell::publish_committed_urls(CommittedUrls* urls) {
    assert_main_thread();
    // The previous table is emptied before the switch, so it never keeps URLs that are no longer
    // mirrored. Passing nullptr stops the mirroring.
    if (m_committed_urls != nullptr)
        m_committed_urls->clear();
    m_committed_urls = urls;
    // Once the window is gone there are no views, so the new table stays empty.
    if (urls == nullptr || m_main_window_gone || !m_main_window)
        return;
    urls->set(m_main_window->tab_bar().id(), m_main_window->tab_bar().committed_url());
    for (auto const& [id, child] : m_children)
        urls->set(id, child->committed_url());
}

void DesktopShell::handle_main_window_gone() {
    m_main_window_gone = true;
    if (m_committed_urls != nullptr)
        m_committed_urls->clear();
    // GTK has destroyed the child views' widgets with the window: the views go now.
    m_children.clear();
    m_warm_tab.reset();
    request_exit(0);
}

DesktopView* DesktopShell::find_view(ViewId view) const {
    if (m_main_window_gone || !m_main_window)
        return nullptr;
    if (m_main_window->tab_bar().id() == view)
        return &m_main_window->tab_bar();
    auto child = m_children.find(view);
    return child != m_children.end() ? child->second.get() : nullptr;
}

Result<void> DesktopShell::create_child_view(ChildViewOptions const& options) {
    assert_main_thread();
    auto const label = std::string(view_label(options.view));
    if (m_main_window_gone)
        return fail("Janela não encontrada: " + std::string(TAB_BAR_LABEL));
    if (!is_tab_view(options.view) || find_view(options.view) != nullptr)
        return fail("Já existe uma visualização com o rótulo " + label);
    // Only the shell's own data directory, or none, is accepted, because every view shares the one
    // context.
    if (options.data_directory && options.data_directory != m_data_directory)
        return fail("Pasta de dados não suportada: " + options.data_directory->string());
    // The warm view is already in the window and loading, so this path skips add_child_view and
    // load and only takes its page.
    if (auto warm = take_warm_tab(options)) {
        watch_commits(*warm);
        auto& child = *m_children.emplace(options.view, std::move(warm)).first->second;
        child.take_warm_page();
        return {};
    }
    // Cold path: the initialization script is added before load so that it applies to the first
    // document.
    auto view = DesktopView::create(m_context, *m_routing, m_events, options.view);
    if (!options.initialization_script.empty())
        view->add_initialization_script(options.initialization_script);
    watch_commits(*view);
    auto& child = *m_children.emplace(options.view, std::move(view)).first->second;
    m_main_window->add_child_view(child);
    child.load(options.url);
    return {};
}

} // namespace vrel::shell
