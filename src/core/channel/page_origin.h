#pragma once
// The one rule that says where a calling page is, for the permission table and the caller checks
// alike: at the local origin ("vrel://localhost", the one form this program serves its pages
// from), at the web system's origin, or anywhere else. Thread-safe.

#include <string_view>

namespace vrel {

class UrlReader;

enum class PageOrigin { Local, WebSystem, Other };

// `url` is the page's full URL, read by `urls`; one that cannot be read is Other.
PageOrigin page_origin(UrlReader const& urls, std::string_view url);

} // namespace vrel
