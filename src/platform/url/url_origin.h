#pragma once
// Origins of page URLs, by the rules of the WHATWG URL standard: scheme and host in lower case,
// the port only when it is not the scheme's default, the origin of the inner URL for "blob:",
// and "null" for every URL without a tuple origin. The parsing is GLib's GUri; whatever GUri and
// a browser could read differently (backslashes, tabs or line breaks, several "@", hosts that need
// IDNA, unusual number forms of an IPv4 address, ...) is refused: it serialises as "null" and is
// never local, rather than being guessed at. Core reads them through UrlReader
// (core/util/url_reader.h), which GUriUrlReader implements with these.
//
// Thread-safe; no call allocates anything that outlives it but its result.

#include <string>
#include <string_view>

namespace vrel {

// The serialised origin of an absolute URL; "null" when it has no tuple origin or is refused.
// Only the special schemes (http, https, ws, wss, ftp) have tuple origins, so "vrel://localhost/x"
// serialises as "null": use is_local_origin() for the embedded pages.
std::string serialize_origin(std::string_view url);

// True for the local origin, the one form this program serves its pages from: "vrel://localhost"
// (any port, path, query, fragment or user information). "http://vrel.localhost" and
// "https://vrel.localhost" are not local: nothing of ours answers there, but any program on the
// machine can, at any port.
bool is_local_origin(std::string_view url);

} // namespace vrel
