#pragma once
// The plain session document kept in the vault and the items it carries. Item values are the
// web system's own data: they are stored and compared as whole strings, never looked into.
//
// Written form, compact, keys in byte order:
//   {"format":"vrel-session-v1","items":{"vrel-auth-session":"…", …}}
// Read-only legacy form: any object with string members "access_token" and "refresh_token"
// (and no format tag); it stands for the single item "vrel-auth-session" holding the whole
// legacy text, byte for byte.
//
// Pure functions, safe on any thread.

#include "core/util/result.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vrel::vault {

inline constexpr std::string_view SESSION_FORMAT = "vrel-session-v1";

// The only item keys, in the order in which they are merged (also their byte order).
inline constexpr std::array<std::string_view, 3> AUTH_SESSION_KEYS = {
    "vrel-auth-session",
    "vrel-auth-session-code-verifier",
    "vrel-auth-session-user",
};

// Deepest accepted nesting of arrays and objects in a decoded document.
inline constexpr int MAX_DOCUMENT_DEPTH = 128;

// Item key to item value, ordered by key bytes.
using SessionItems = std::map<std::string, std::string, std::less<>>;

// No text gives no items. Otherwise the text must be one JSON value (only spaces, tabs,
// carriage returns and line feeds may follow it). Fails with VAULT_FORMAT_INVALID when the text
// is not JSON or neither form above, and with SESSION_ITEMS_INVALID when a format document's
// "items" is missing, not an object, or holds an unknown key or a non-string value.
Result<SessionItems> decode_session_items(std::optional<std::string_view> text);

// True at the first entry of an items object whose key is not one of AUTH_SESSION_KEYS or
// whose value is not a string; an empty object is valid.
bool session_items_invalid(nlohmann::json const& items);

// The compact document text with "format" and "items", keys in byte order.
std::string encode_session_document(SessionItems const& items);

} // namespace vrel::vault
