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

class WebContext {
public:
    // Main thread, before any web view exists. With `data_directory` the web-view data (cookies,
    // storage, caches) lives there; otherwise in WebKit's default folders.
    static WebContext create(std::optional<std::filesystem::path> const& data_directory, PageServer pages);

    WebKitWebContext* get() const noexcept { return m_context.get(); }
    // Main thread. Starts looking up `host`'s address in the background (the network process
    // keeps the answer for the first load there); nothing waits for it.
    void prefetch_dns(std::string const& host) const;

private:
    explicit WebContext(glib::GObjectPtr<WebKitWebContext> context) noexcept : m_context(std::move(context)) {}
    glib::GObjectPtr<WebKitWebContext> m_context;
};

} // namespace vrel::shell
