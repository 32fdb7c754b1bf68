#pragma once
// The one WebKit context that every web view of the process shares: where web-view data is
// kept, and the custom scheme that serves the embedded pages at the local origin.

#include "platform/glib/glib_handles.h"
#include "shell/local_page.h"

#include <filesystem>
#include <optional>
#include <string>

typedef struct _WebKitWebContext WebKitWebContext;

namespace vrel::shell {

// Main thread. Looks `host` up once in the background and drops the answer, so that the system's
// resolver cache holds it when the network process asks. WebKit's own prefetch cannot serve here:
// it drops the first names it is given while it finds out whether a proxy is in use.
void prefetch_dns(std::string const& host);

class WebContext {
public:
    // Main thread, before any web view exists. With `data_directory` the web-view data (cookies,
    // storage, caches) lives there; otherwise in WebKit's default folders.
    static WebContext create(std::optional<std::filesystem::path> const& data_directory, PageServer pages);

    WebKitWebContext* get() const noexcept { return m_context.get(); }

private:
    explicit WebContext(glib::GObjectPtr<WebKitWebContext> context) noexcept : m_context(std::move(context)) {}
    glib::GObjectPtr<WebKitWebContext> m_context;
};

} // namespace vrel::shell
