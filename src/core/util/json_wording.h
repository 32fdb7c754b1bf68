#pragma once
// The wording of every shape error of the program's JSON readers (helper lines, journals, the
// snapshots of the tab bar page), so that all of them speak alike: "invalid type: integer `5`,
// expected a string", "missing field `id`", "invalid length 2, expected ...".
//
// Pure; safe on any thread.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vrel {

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);

// How the messages name what they found: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"" (the text as a JSON string), "sequence", "map".
inline constexpr char FOUND_NULL[] = "null";
inline constexpr char FOUND_SEQUENCE[] = "sequence";
inline constexpr char FOUND_MAP[] = "map";
std::string found_boolean(bool value);
std::string found_integer(std::string_view digits);
std::string found_float(std::string_view written);
std::string found_string(std::string_view text);

// The name of what a nlohmann value is, in the words above.
std::string describe_found(nlohmann::json const& value);

} // namespace vrel
