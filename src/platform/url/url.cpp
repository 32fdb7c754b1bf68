// Parts of absolute URLs, read with GLib's GUri.

#include "platform/url/url.h"

#include "platform/glib/glib_handles.h"

#include <glib.h>

#include <memory>

namespace vrel {

namespace {

using glib::GCharPtr;
using glib::GUriPtr;

// GLib reads C strings: a NUL would cut the text short and the rest would go unseen.
bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

GUriPtr parse(std::string_view text, GUriFlags flags) {
    if (holds_nul(text))
        return nullptr;
    std::string const owned(text);
    // The error is not needed: a text that does not parse is simply no URL.
    return GUriPtr(g_uri_parse(owned.c_str(), flags, nullptr));
}

// Whether GUri can write `uri` out again. Removing dot segments can leave a path that begins
// with "//" and no host ("https:/.//x"): written out, its first segment would read back as a
// host, so GUri refuses to write it (a critical warning and no text).
bool can_be_written(GUri* uri) {
    std::string_view const path = g_uri_get_path(uri);
    if (g_uri_get_host(uri) != nullptr)
        return path.empty() || path.starts_with('/');
    return !path.starts_with("//");
}

} // namespace

std::optional<std::string> normalize_absolute_url(std::string_view text) {
    auto uri = parse(text, static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE));
    if (!uri || !can_be_written(uri.get()))
        return std::nullopt;
    std::string const scheme = g_uri_get_scheme(uri.get());
    char const* host = g_uri_get_host(uri.get());
    if ((scheme == "http" || scheme == "https") && host != nullptr) {
        // GUri keeps the host as written; a browser writes it in lower case.
        GCharPtr lower(g_ascii_strdown(host, -1));
        uri.reset(g_uri_build(g_uri_get_flags(uri.get()), scheme.c_str(), g_uri_get_userinfo(uri.get()), lower.get(),
                              g_uri_get_port(uri.get()), g_uri_get_path(uri.get()), g_uri_get_query(uri.get()),
                              g_uri_get_fragment(uri.get())));
    }
    GCharPtr written(g_uri_to_string(uri.get()));
    if (!written)
        return std::nullopt;
    return std::string(written.get());
}

bool is_absolute_url(std::string_view text) {
    return parse(text, static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED)) != nullptr;
}

std::string url_scheme(std::string_view url) {
    if (holds_nul(url))
        return {};
    std::string const owned(url);
    // Interned by GLib: not ours to free.
    char const* scheme = g_uri_peek_scheme(owned.c_str());
    return scheme ? std::string(scheme) : std::string();
}

std::optional<std::string> url_query(std::string_view url) {
    auto uri = parse(url, static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED));
    if (!uri || g_uri_get_query(uri.get()) == nullptr)
        return std::nullopt;
    return std::string(g_uri_get_query(uri.get()));
}

std::optional<std::string> url_path(std::string_view url) {
    auto uri = parse(url, static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED));
    if (!uri)
        return std::nullopt;
    return std::string(g_uri_get_path(uri.get()));
}

} // namespace vrel
