/*
 * Reads typed values out of a command's parsed JSON arguments. Every lookup goes through find,
 * which treats a value that is not an object as holding no keys. Every refusal goes through
 * invalid, which names the command and the key. parse_arguments turns unparsable text into an
 * empty object, so each key reader then refuses it.
 */
#include "core/channel/arguments.h"

namespace vrel {

std::string invalid_argument_text(std::string_view command, std::string_view key, std::string_view detail) {
    std::string text = "Argumento inválido para o comando ";
    text += command;
    text += ": ";
    text += key;
    // An empty detail leaves the text ending at the key, with no parentheses.
    if (!detail.empty()) {
        text += " (";
        text += detail;
        text += ")";
    }
    return text;
}

nlohmann::json parse_arguments(std::string_view text) {
    // With exceptions off, text that does not parse yields a discarded value instead of throwing.
    auto arguments = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (arguments.is_discarded())
        return nlohmann::json::object();
    return arguments;
}

std::unexpected<Error> Arguments::invalid(std::string_view key, std::string_view detail) const {
    return fail(invalid_argument_text(m_command, key, detail));
}

nlohmann::json const* Arguments::find(std::string_view key) const {
    // Arguments that are not an object hold no keys at all.
    if (!m_args.is_object())
        return nullptr;
    auto found = m_args.find(key);
    return found == m_args.end() ? nullptr : &*found;
}

Result<std::string> Arguments::text(std::string_view key) const {
    auto found = find(key);
    if (!found || !found->is_string())
        return invalid(key);
    return found->get<std::string>();
}

Result<std::optional<std::string>> Arguments::optional_text(std::string_view key) const {
    auto found = find(key);
    // Absent and null both give an empty optional; any other value that is not a string is
    // refused.
    if (!found || found->is_null())
        return std::optional<std::string>();
    if (!found->is_string())
        return invalid(key);
    return std::optional<std::string>(found->get<std::string>());
}

Result<std::uint64_t> Arguments::unsigned64(std::string_view key) const {
    auto found = find(key);
    if (!found)
        return invalid(key);
    // The parser keeps non-negative integers as unsigned, negative ones as signed, and anything
    // with a fraction, an exponent or beyond 64 bits as floating point.
    if (found->is_number_unsigned())
        return found->get<std::uint64_t>();
    // Covers a non-negative value held as signed; -3 fails this check and reaches the refusal.
    if (found->is_number_integer() && found->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(found->get<std::int64_t>());
    return invalid(key);
}

// Returns a pointer into the arguments JSON, valid only while that JSON lives unchanged, because
// m_args is a reference.
Result<nlohmann::json const*> Arguments::value(std::string_view key) const {
    auto found = find(key);
    if (!found)
        return invalid(key);
    return found;
}

} // namespace vrel
