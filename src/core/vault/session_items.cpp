/*
 * Turns the vault's plain session text into items and back. decode_session_items parses strictly
 * through parse_document and tries the format-tagged form before the legacy token form, so an
 * object with a matching tag and both tokens is read as a format document. A format document's
 * items are checked whole by session_items_invalid before any is copied out.
 * encode_session_document writes only the tagged form, so a legacy text read once is written back
 * in the new form at the next store.
 */
#include "core/vault/session_items.h"

#include "core/util/json_input.h"
#include "core/vault/vault_texts.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace vrel::vault {

namespace {

using Json = nlohmann::json;

// Thrown from the parse callback to stop at too deep a level; it is not a Json::exception, so it
// needs its own catch.
struct TooDeep {};

bool starts_with_byte_order_mark(std::string_view text) { return text.starts_with("\xEF\xBB\xBF"); }

// Standard JSON only: the parser's own leniency towards a leading byte-order mark is refused,
// and so is nesting deeper than MAX_DOCUMENT_DEPTH (the parser reports a container's depth
// counting from 0, so depth 128 is the 129th level).
std::optional<Json> parse_document(std::string_view text) {
    if (starts_with_byte_order_mark(text))
        return std::nullopt;
    // Called by the parser for every event; returning true keeps each value, so only the throw
    // changes the result. With MAX_DOCUMENT_DEPTH 128, 128 nested arrays open at depths 0 to 127
    // and parse, while a 129th opens at depth 128 and throws.
    auto refuse_deep = [](int depth, Json::parse_event_t event, Json&) {
        bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= MAX_DOCUMENT_DEPTH)
            throw TooDeep{};
        return true;
    };
    try {
        std::string storage;
        return Json::parse(whole_json_input(text, storage), refuse_deep);
    } catch (TooDeep const&) {
        return std::nullopt;
    } catch (Json::exception const&) {
        return std::nullopt;
    }
}

bool is_auth_session_key(std::string_view key) {
    return std::ranges::find(AUTH_SESSION_KEYS, key) != AUTH_SESSION_KEYS.end();
}

bool has_format_tag(Json const& value) {
    if (!value.is_object())
        return false;
    auto format = value.find("format");
    return format != value.end() && format->is_string() && format->get_ref<std::string const&>() == SESSION_FORMAT;
}

bool is_legacy_document(Json const& value) {
    if (!value.is_object())
        return false;
    auto access = value.find("access_token");
    auto refresh = value.find("refresh_token");
    return access != value.end() && access->is_string() && refresh != value.end() && refresh->is_string();
}

Result<SessionItems> items_of_format_document(Json const& document) {
    auto items = document.find("items");
    // Checking every entry first means the get<std::string> below never meets a non-string value.
    if (items == document.end() || !items->is_object() || session_items_invalid(*items))
        return fail(SESSION_ITEMS_INVALID);
    SessionItems result;
    for (auto const& [key, value] : items->items())
        result.emplace(key, value.get<std::string>());
    return result;
}

} // namespace

bool session_items_invalid(Json const& items) {
    for (auto const& [key, value] : items.items()) {
        if (!is_auth_session_key(key) || !value.is_string())
            return true;
    }
    return false;
}

Result<SessionItems> decode_session_items(std::optional<std::string_view> text) {
    if (!text)
        return SessionItems{};
    auto value = parse_document(*text);
    if (!value)
        return fail(VAULT_FORMAT_INVALID);
    if (has_format_tag(*value))
        return items_of_format_document(*value);
    if (is_legacy_document(*value))
        return SessionItems{{std::string(AUTH_SESSION_KEYS[0]), std::string(*text)}};
    return fail(VAULT_FORMAT_INVALID);
}

std::string encode_session_document(SessionItems const& items) {
    // nlohmann's object is a std::map, so members come out in key byte order.
    Json document = Json::object();
    document["format"] = SESSION_FORMAT;
    document["items"] = Json::object();
    for (auto const& [key, value] : items)
        document["items"][key] = value;
    return document.dump();
}

} // namespace vrel::vault
