/*
 * Builds the shape-error messages from fixed phrases. The invalid_* and *_field functions each
 * wrap their arguments in one sentence form, the found_* functions name the offending value, and
 * describe_found picks the found_* wording for a parsed nlohmann value by its type.
 */
#include "core/util/json_wording.h"

#include "core/util/json_string.h"

#include <nlohmann/json.hpp>

namespace vrel {

std::string invalid_type(std::string_view found, std::string_view expected) {
    return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
    return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
    return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view name) { return "missing field `" + std::string(name) + "`"; }

std::string duplicate_field(std::string_view name) { return "duplicate field `" + std::string(name) + "`"; }

std::string found_boolean(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string found_integer(std::string_view digits) { return "integer `" + std::string(digits) + "`"; }

std::string found_float(std::string_view written) { return "floating point `" + std::string(written) + "`"; }

// The text goes through json_string, so quotes and control characters come out escaped: x gives
// string "x".
std::string found_string(std::string_view text) { return "string " + json_string(text); }

std::string describe_found(nlohmann::json const& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
    case Type::null: return FOUND_NULL;
    case Type::boolean: return found_boolean(value.get<bool>());
    case Type::string: return found_string(value.get_ref<std::string const&>());
    case Type::number_integer:
    // Signed and unsigned integers share one wording, and dump writes the digits, so 5 gives
    // integer `5`.
    case Type::number_unsigned: return found_integer(value.dump());
    case Type::number_float: return found_float(value.dump());
    case Type::array: return FOUND_SEQUENCE;
    case Type::object: return FOUND_MAP;
    // Any other value type, such as binary or discarded, falls back to the plain word "value".
    default: return "value";
    }
}

} // namespace vrel
