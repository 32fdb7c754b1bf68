/*
 * Builds the WebKit context that all views share and serves the local scheme from a PageServer.
 * create makes a data manager and a context on it, then registers on_local_request for
 * LOCAL_SCHEME with a heap copy of the PageServer, which free_page_server deletes. It also marks
 * the scheme secure and CORS-enabled. Each request is checked for the local host, then either
 * answered with the page the server returns for its path or refused as not found. prefetch_dns
 * starts a name lookup and discards the result.
 */
#include "shell/web_context.h"

#include "shell/guarded_callback.h"
#include "shell/main_thread.h"

#include <libsoup/soup.h>
#include <memory>
#include <webkit2/webkit2.h>

namespace vrel::shell {

namespace {

// Deleter for the unique_ptr in answer: the headers are unreffed unless they are released to the
// response.
struct SoupHeadersUnref {
    void operator()(SoupMessageHeaders* headers) const noexcept { soup_message_headers_unref(headers); }
};

// Finishes a request with G_IO_ERROR_NOT_FOUND; the GErrorPtr frees the error once the call
// returns.
void refuse(WebKitURISchemeRequest* request) {
    glib::GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found"));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

// Only the host "localhost" is our origin; the scheme with any other host serves nothing.
bool is_local_host(WebKitURISchemeRequest* request) {
    // A URI that does not parse gives null and so a refusal; a URI with no authority has a null
    // host and is refused too.
    GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr)
        return false;
    char const* host = g_uri_get_host(uri);
    bool local = host != nullptr && std::string_view(host) == LOCAL_HOST;
    g_uri_unref(uri);
    return local;
}

// Serves `page` with status 200, its content type and, when set, its Content-Security-Policy
// header. g_bytes_new copies the body, so the stream does not depend on `page` outliving this
// call.
void answer(WebKitURISchemeRequest* request, LocalPage const& page) {
    auto bytes = glib::GBytesPtr(g_bytes_new(page.body.data(), page.body.size()));
    auto stream = glib::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    auto response = glib::adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(page.body.size())));
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), page.content_type.c_str());
    if (page.content_security_policy) {
        std::unique_ptr<SoupMessageHeaders, SoupHeadersUnref> headers(
            soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
        soup_message_headers_append(headers.get(), "Content-Security-Policy", page.content_security_policy->c_str());
        // The response takes over the headers.
        webkit_uri_scheme_response_set_http_headers(response.get(), headers.release());
    }
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// `data` is the PageServer handed over in create. answered is true only when the lambda got as far
// as answer; a foreign host, or a false result from guarded, leads to refuse.
void on_local_request(WebKitURISchemeRequest* request, gpointer data) noexcept {
    auto const& pages = *static_cast<PageServer const*>(data);
    // Every request is finished exactly once: answered, or refused (also when serving it failed).
    bool const answered = guarded("vrel request", false, [&] {
        if (!is_local_host(request))
            return false;
        answer(request, pages(webkit_uri_scheme_request_get_path(request)));
        return true;
    });
    if (!answered)
        refuse(request);
}

// Destroy notify of the scheme registration: adopting the pointer into a unique_ptr deletes the
// PageServer.
void free_page_server(gpointer data) noexcept { std::unique_ptr<PageServer> owned(static_cast<PageServer*>(data)); }

// Without a directory WebKit picks its default folders; with one, data and cache share the same
// base path. The property list is terminated by nullptr.
glib::GObjectPtr<WebKitWebsiteDataManager> data_manager(std::optional<std::filesystem::path> const& directory) {
    if (!directory)
        return glib::adopt(webkit_website_data_manager_new(nullptr));
    auto base = directory->string();
    return glib::adopt(webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory",
                                                       base.c_str(), nullptr));
}

} // namespace

WebContext WebContext::create(std::optional<std::filesystem::path> const& data_directory, PageServer pages) {
    assert_main_thread();
    auto manager = data_manager(data_directory);
    auto context = glib::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
    // Released to WebKit, which gets free_page_server as the destroy notify for it.
    auto server = std::make_unique<PageServer>(std::move(pages));
    webkit_web_context_register_uri_scheme(context.get(), LOCAL_SCHEME.data(), on_local_request, server.release(),
                                           free_page_server);
    // Secure, so that the pages are a secure context; CORS-enabled, so that their module
    // scripts and fetches of the same scheme load. Never "local": that would open file access.
    auto* security = webkit_web_context_get_security_manager(context.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, LOCAL_SCHEME.data());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, LOCAL_SCHEME.data());
    return WebContext(std::move(context));
}

void prefetch_dns(std::string const& host) {
    assert_main_thread();
    auto resolver = glib::adopt(g_resolver_get_default());
    g_resolver_lookup_by_name_async(
        resolver.get(), host.c_str(), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
            // The answer itself is not needed, nor is a failure anyone's to hear of.
            if (GList* addresses = g_resolver_lookup_by_name_finish(G_RESOLVER(source), result, nullptr))
                g_resolver_free_addresses(addresses);
        },
        nullptr);
}

} // namespace vrel::shell
