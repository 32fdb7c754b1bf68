#pragma once
// The embedded pages (dist-desktop/), compressed with brotli when the program is built, and how
// the custom scheme serves them from the configuration's page table and policy. Every page is
// decompressed on each request, never cached. Implemented in src/platform/pages (it links the
// brotli decoder). Thread-safe.

#include "core/util/result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vrel {

// One embedded file, by its absolute path ("/index.html", "/assets/...").
struct PageEntry {
    std::string_view path;
    std::span<std::uint8_t const> compressed;     // brotli
    std::size_t size = 0;                         // bytes after decompression
    std::span<std::string_view const> inline_hashes; // hash sources of a page's inline scripts
};

// What main hands to build_context: the static table and the hashes the policy is extended with.
struct PageTable {
    std::span<PageEntry const> entries;           // sorted by path
    std::span<std::string_view const> script_hashes; // "'sha256-<base64>'" of the scripts
};

// The table built into the program; build_context puts it into the configuration.
PageTable page_table();

// The entry of `pages` stored under exactly `path`, or none.
PageEntry const* find_page(PageTable const& pages, std::string_view path);

// The decompressed bytes of an entry; fails only on a damaged table.
Result<std::string> decompress_page(PageEntry const& entry);

struct PageResponse {
    std::string body;
    std::string content_type;
    std::optional<std::string> content_security_policy; // set for ".html" pages only
};

// Answers a request of the local origin from the configuration's page table (`pages`); an HTML
// page carries the configuration's security `policy` with the table's script hashes and its own
// inline hashes added to its "script-src" directive.
// `url_path` is the path part of the request URL, still percent-encoded. A trailing "/" is
// dropped and the path percent-decoded (empty: "/index.html"); then the path, the path with
// ".html", the path with "/index.html" and finally "/index.html" are looked up, so every path
// answers with some page and an unknown one with the tab bar page.
Result<PageResponse> serve_page(PageTable const& pages, std::string_view policy, std::string_view url_path);

// The content type that follows from a file name ("text/html", "text/javascript", ...).
std::string_view content_type_for(std::string_view path);

} // namespace vrel
