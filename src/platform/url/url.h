#pragma once
// Parts of absolute URLs, for the tab's link and load rules, read with GLib's GUri; origins are in
// url_origin.h. Core reads them through UrlReader (core/util/url_reader.h), which GUriUrlReader
// implements with these.
//
// Thread-safe; pure.

#include <optional>
#include <string>
#include <string_view>

namespace vrel {

// The normalised text of an absolute URL: scheme and, for http and https, host in lower case,
// the default port dropped, an empty path written "/", characters that need it percent-encoded.
// None when `text` is not an absolute URL, holds a NUL, or cannot be written out as one (dot
// segments that leave a path beginning with "//" and no host, as in "https:/.//x").
std::optional<std::string> normalize_absolute_url(std::string_view text);

// Whether `text` reads as an absolute URL at all (a scheme, and parts that parse). Lenient about
// what a browser would percent-encode on its own; false for a text holding a NUL.
bool is_absolute_url(std::string_view text);

// The scheme of a URL in lower case; empty when it has none or the text holds a NUL.
std::string url_scheme(std::string_view url);

// The query of an absolute URL as written (without "?"); none when it has no query or is no URL
// (a text holding a NUL is none).
std::optional<std::string> url_query(std::string_view url);

// The path of an absolute URL as written, percent-encoding kept (empty when it has none); none when
// it is no URL (a text holding a NUL is none).
std::optional<std::string> url_path(std::string_view url);

} // namespace vrel
