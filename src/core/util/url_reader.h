#pragma once
// How core reads page URLs: their origins, by the rules of the WHATWG URL standard, and the parts
// of absolute URLs that the tab's link and load rules look at. Core only asks; the platform reads
// (src/platform/url, on GLib's GUri), and the shell builds that reader and hands it to the App
// (App::urls). Functions that need no App take the reader as a parameter.
//
// A page chooses the texts these members read, so every answer is a value or "no URL", never a
// guess: whatever a browser would have to repair before it reads it (backslashes, tabs or line
// breaks, several "@", hosts that need IDNA, unusual number forms of an IPv4 address, a NUL, ...)
// is refused.
//
// Implementations are stateless, pure and safe to call from any thread at once.

#include <optional>
#include <string>
#include <string_view>

namespace vrel {

class UrlReader {
public:
    virtual ~UrlReader() = default;

    // The serialised origin of an absolute URL: scheme and host in lower case, the port only when
    // it is not the scheme's default, the inner URL's origin for "blob:"; "null" when it has no
    // tuple origin or is refused. Only the special schemes (http, https, ws, wss, ftp) have tuple
    // origins, so "vrel://localhost/x" serialises as "null": use is_local_origin for the embedded
    // pages.
    virtual std::string serialize_origin(std::string_view url) const = 0;

    // True for the local origin, the one form this program serves its pages from:
    // "vrel://localhost" (core/util/origin.h), with any port, path, query, fragment or user
    // information. "http://vrel.localhost" and "https://vrel.localhost" are not local: nothing of
    // ours answers there, but any program on the machine can, at any port.
    virtual bool is_local_origin(std::string_view url) const = 0;

    // The normalised text of an absolute URL: scheme and, for http and https, host in lower case,
    // the default port dropped, an empty path written "/", characters that need it
    // percent-encoded. None when `text` is not an absolute URL, holds a NUL, or cannot be written
    // out as one (dot segments that leave a path beginning with "//" and no host).
    virtual std::optional<std::string> normalize_absolute_url(std::string_view text) const = 0;

    // Whether `text` reads as an absolute URL at all (a scheme, and parts that parse). Lenient
    // about what a browser would percent-encode on its own; false for a text holding a NUL.
    virtual bool is_absolute_url(std::string_view text) const = 0;

    // The scheme of a URL in lower case; empty when it has none or the text holds a NUL.
    virtual std::string scheme(std::string_view url) const = 0;

    // The query of an absolute URL as written (without "?"); none when it has no query or is no
    // URL (a text holding a NUL is none).
    virtual std::optional<std::string> query(std::string_view url) const = 0;

    // The path of an absolute URL as written, percent-encoding kept (empty when it has none); none
    // when it is no URL (a text holding a NUL is none).
    virtual std::optional<std::string> path(std::string_view url) const = 0;
};

} // namespace vrel
