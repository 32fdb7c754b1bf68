#pragma once
// A text as one JSON string, for the writers that lay out their own key order: nlohmann's
// escaping (quote, backslash, \b \f \n \r \t, other control characters as \u00xx, everything
// else unchanged, "/" and UTF-8 included). Bytes that are not UTF-8 become U+FFFD, so the result
// is always JSON that the reader takes back.
//
// Pure; safe on any thread.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vrel {

std::string json_string(std::string_view text);

// Appends json_string(text) to `out`. A text of printable ASCII without a quote or a backslash
// (the usual id or title) needs no escaping and is copied as it is, without a document of its own.
void append_json_string(std::string& out, std::string_view text);

// A document as compact JSON text with its members in insertion order, escaped as above: the
// writers whose peers or files fix the order of the keys build an ordered_json in that order.
std::string compact_json(nlohmann::ordered_json const& document);

} // namespace vrel
