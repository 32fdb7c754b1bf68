#pragma once
// A JSON text read into a tree that keeps what the usual document types lose: the order of an
// object's members and members that occur twice. The helper's line protocol and its journal
// check their shapes on top of it, with messages in one style: the reason, then
// " at line {l} column {c}".

#include "core/util/json_wording.h"
#include "core/util/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vrel::audio {

struct JsonNode {
    enum class Kind { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;           // Kind::Integer (negative numbers)
    std::uint64_t unsigned_integer = 0; // Kind::Unsigned
    std::string text;                   // Kind::String; the written form for Kind::Float
    std::vector<JsonNode> items;
    std::vector<std::pair<std::string, JsonNode>> members;
};

// Deeper nesting than this is refused, so hostile input cannot exhaust the stack.
inline constexpr std::size_t JSON_NESTING_LIMIT = 128;

// What a text that goes on after a whole value gives: the reader's own syntax error (the helper's
// request lines), or "trailing characters" at the first character after the value (the journals).
enum class TextAfterValue { SyntaxError, TrailingCharacters };

// The whole text must be one JSON value, with only space, tab, line feed and carriage return
// around it. On failure the error is the reader's message with its position.
Result<JsonNode> parse_json_tree(std::string_view text, TextAfterValue after = TextAfterValue::SyntaxError);

// " at line {l} column {c}" for the end of `text`: where a shape check stops reading.
std::string end_position(std::string_view text);

// How a shape error names what it found, in the words of core/util/json_wording.h.
std::string describe_found(JsonNode const& node);

// "invalid type: …" for a node (without the position); the other shape errors are worded by
// core/util/json_wording.h.
std::string invalid_type(JsonNode const& found, std::string_view expected);

// An unsigned integer node within [0, max]; otherwise the reader's message for `expected`
// ("u8", "u32", "u64").
Result<std::uint64_t> read_unsigned(JsonNode const& node, std::uint64_t max, std::string_view expected);

} // namespace vrel::audio
