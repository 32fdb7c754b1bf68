#include "shell/desktop_view.h"

#include "shell/main_thread.h"
#include "shell/web_context.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace vrel::shell {

std::unique_ptr<DesktopView> DesktopView::create(WebContext const& context, CommandRouting const& routing,
                                                 DesktopEvents& events, ViewId id) {
    assert_main_thread();
    auto content_manager = ViewChannel::new_content_manager();
    auto web_view = glib::adopt_floating(WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager", content_manager.get(), nullptr)));
    // No back/forward cache: a document restored from it keeps its page-side `listen` handlers,
    // but the committed load clears the view's listeners, so it would never receive an event
    // again. Going back or forward loads the document anew and it subscribes again.
    webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(web_view.get()), FALSE);
    return std::make_unique<DesktopView>(MadeByCreate(), std::move(web_view), std::move(content_manager), routing,
                                         events, id);
}

DesktopView::DesktopView(MadeByCreate, glib::GObjectPtr<WebKitWebView> web_view,
                         glib::GObjectPtr<WebKitUserContentManager> content_manager, CommandRouting const& routing,
                         DesktopEvents& events, ViewId view)
    : m_view(std::move(web_view)), m_id(view), m_channel(routing, view, m_view.get(), std::move(content_manager)),
      m_warm_up(m_view.get()), m_events(events, view, m_view.get(), m_warm_up,
                                        [this](std::string url) { document_committed(std::move(url)); }) {}

GtkWidget* DesktopView::widget() const noexcept { return GTK_WIDGET(m_view.get()); }

void DesktopView::take_warm_page() {
    if (auto const page = m_warm_up.take())
        m_events.tell_taken_page(*page);
}

void DesktopView::document_committed(std::string url) {
    m_channel.document_committed(std::move(url));
    if (m_commit_observer)
        m_commit_observer(*this);
}

} // namespace vrel::shell
