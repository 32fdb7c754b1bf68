#pragma once
// Decoding of a command's arguments from the request's JSON object. A key that is missing, or a
// value of the wrong JSON type or range, gives the decoding text that names the command and the
// key: "Argumento inválido para o comando workspace_sync: lease", followed by " (detail)" when the
// reader of a structured value has more to say.

#include "core/util/result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vrel {

std::string invalid_argument_text(std::string_view command, std::string_view key, std::string_view detail = {});

// The argument object of a request from its JSON text. The bridge sends JSON text it made itself;
// anything else reads as no arguments, which the command's own decoding then refuses.
nlohmann::json parse_arguments(std::string_view text);

class Arguments {
public:
    Arguments(std::string_view command, nlohmann::json const& args) : m_command(command), m_args(args) {}

    // A JSON string.
    Result<std::string> text(std::string_view key) const;
    // A JSON string, or none when the key is absent or null.
    Result<std::optional<std::string>> optional_text(std::string_view key) const;
    // A non-negative JSON integer that fits in 64 bits; fractions (1.5 and 1.0 alike), negatives
    // and larger numbers are refused.
    Result<std::uint64_t> unsigned64(std::string_view key) const;
    // Any present JSON value (null included), for a structured reader to take apart.
    Result<nlohmann::json const*> value(std::string_view key) const;

    std::string_view command() const { return m_command; }
    std::unexpected<Error> invalid(std::string_view key, std::string_view detail = {}) const;

private:
    nlohmann::json const* find(std::string_view key) const;

    std::string_view m_command;
    nlohmann::json const& m_args;
};

} // namespace vrel
