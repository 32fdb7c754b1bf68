// Serves the configuration's page table: lookup with the fallbacks of the local origin, brotli
// decompression on each request, and the configuration's security policy on the HTML pages.

#include "platform/pages/page_server.h"

#include "core/config/security_policy.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <vector>

namespace vrel {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%XX" becomes its byte; a "%" not followed by two hexadecimal digits stays as it is.
std::string percent_decode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "%" must have two more characters after it: "a%20b" decodes to "a b", while a trailing
        // "%4" or a "%zz" is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            int const high = hex_value(text[i + 1]);
            int const low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

std::string request_path(std::string_view url_path) {
    // One trailing slash is dropped before decoding, so "/docs/" is looked up as "/docs", and "/"
    // becomes empty, which maps to "/index.html".
    if (url_path.ends_with('/'))
        url_path.remove_suffix(1);
    std::string path = percent_decode(url_path);
    if (path.empty())
        return "/index.html";
    return path;
}

PageEntry const* resolve(PageTable const& pages, std::string const& path) {
    // The candidates are tried in order: "/docs" checks "/docs", "/docs.html", "/docs/index.html"
    // and finally "/index.html". Any path therefore falls back to the root page when that page
    // exists.
    for (std::string const& candidate : {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
        if (PageEntry const* entry = find_page(pages, candidate))
            return entry;
    }
    return nullptr;
}

} // namespace

PageEntry const* find_page(PageTable const& pages, std::string_view path) {
    auto const entries = pages.entries;
    // This is a binary search on PageEntry::path, so the entries must be sorted by ascending path,
    // or present pages can be missed. Only an exact match is returned.
    auto const found = std::ranges::lower_bound(entries, path, {}, &PageEntry::path);
    if (found == entries.end() || found->path != path)
        return nullptr;
    return &*found;
}

Result<std::string> decompress_page(PageEntry const& entry) {
    // The buffer is exactly the recorded uncompressed size. decoded_size goes in as the capacity
    // and comes back as the number of bytes written.
    std::string body(entry.size, '\0');
    std::size_t decoded_size = body.size();
    auto const status = BrotliDecoderDecompress(entry.compressed.size(), entry.compressed.data(), &decoded_size,
                                                reinterpret_cast<std::uint8_t*>(body.data()));
    // Any status other than success, or a body shorter than the recorded size, fails with the
    // page's path.
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != entry.size)
        return fail("Falha ao descompactar a página " + std::string(entry.path));
    return body;
}

std::string_view content_type_for(std::string_view path) {
    struct Kind {
        std::string_view extension;
        std::string_view content_type;
    };
    static constexpr auto KINDS = std::to_array<Kind>({
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".jpg", "image/jpeg"},
        {".webp", "image/webp"},
        {".woff2", "font/woff2"},
        {".txt", "text/plain"},
    });
    // The first listed extension that ends the path wins, with case-sensitive matching. A path
    // with none of these endings gets application/octet-stream.
    for (Kind const& kind : KINDS) {
        if (path.ends_with(kind.extension))
            return kind.content_type;
    }
    return "application/octet-stream";
}

Result<PageResponse> serve_page(PageTable const& pages, std::string_view policy, std::string_view url_path) {
    // This fails only when the path and all its fallbacks, "/index.html" included, are missing
    // from the table.
    PageEntry const* entry = resolve(pages, request_path(url_path));
    if (entry == nullptr)
        return fail("Página não encontrada");
    PageResponse response;
    response.body = TRY(decompress_page(*entry));
    response.content_type = content_type_for(entry->path);
    if (entry->path.ends_with(".html")) {
        // HTML pages get the policy with the table's shared script hashes first, then this page's
        // inline hashes. Other types get no policy here.
        std::vector<std::string_view> sources(pages.script_hashes.begin(), pages.script_hashes.end());
        sources.insert(sources.end(), entry->inline_hashes.begin(), entry->inline_hashes.end());
        response.content_security_policy = with_script_sources(policy, sources);
    }
    return response;
}

} // namespace vrel
