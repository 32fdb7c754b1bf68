#pragma once
// The embedded pages (dist-desktop/), compressed with brotli when the program is built: the table
// the configuration holds. The table itself and the page server that answers from it are
// src/platform/pages (it links the brotli decoder); main hands the table to build_context.

#include <cstddef>
#include <cstdint>
#include <span>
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

} // namespace vrel
