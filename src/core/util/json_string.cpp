/*
 * Writes texts as JSON strings and documents as compact JSON through nlohmann's dump, with
 * non-ASCII left unescaped and invalid UTF-8 replaced.
 */
#include "core/util/json_string.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vrel {

std::string json_string(std::string_view text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void append_json_string(std::string& out, std::string_view text) {
    // Bytes of 0x80 and up also take the slow path, so invalid UTF-8 still becomes U+FFFD; "tab-1"
    // is copied as "\"tab-1\"".
    bool const plain = std::ranges::all_of(text, [](char c) {
        auto const byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
    });
    if (!plain) {
        out += json_string(text);
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

std::string compact_json(nlohmann::ordered_json const& document) {
    return document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace vrel
