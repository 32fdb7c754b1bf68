#pragma once
// The line protocol between the desktop and its audio helper, shared by both sides. The desktop
// writes one request line on the helper's standard input and reads one response line from its
// standard output; the helper answers every line with exactly one response, in order. Lines are
// compact JSON objects followed by one line feed.
//
// Desktop side: write request_json(request), then "\n" as a separate write, read one line and
// hand it to response_outcome. Helper side: read_requests (request_reader.h) uses
// decode_request; the loop writes response_line.

#include "core/util/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vrel::audio {

struct RecoverRequest {
    bool operator==(RecoverRequest const&) const = default;
};
struct AcknowledgeRecoveryRequest {
    bool operator==(AcknowledgeRecoveryRequest const&) const = default;
};
struct AcquireRequest {
    std::string token;                         // names one call; compared as exact text only
    std::vector<std::uint32_t> owned_processes; // the desktop's web processes, spared
    bool operator==(AcquireRequest const&) const = default;
};
struct ReleaseRequest {
    std::string token;
    bool operator==(ReleaseRequest const&) const = default;
};
using Request = std::variant<RecoverRequest, AcknowledgeRecoveryRequest, AcquireRequest, ReleaseRequest>;

// A helper's answer: nullopt for success, or the failure's text (an empty text still fails).
using ResponseError = std::optional<std::string>;

inline constexpr char INVALID_COMMAND_PREFIX[] = "Comando de áudio inválido: ";
inline constexpr char INVALID_RESPONSE_PREFIX[] = "Resposta de áudio inválida: ";
inline constexpr char INVALID_UTF8[] = "stream did not contain valid UTF-8";

// The request as one compact JSON object, keys in protocol order, without the line feed.
std::string request_json(Request const& request);

// Reads one request line (its line feed already removed). The error is the reader's message,
// ending with " at line {l} column {c}"; the caller answers it with INVALID_COMMAND_PREFIX.
Result<Request> decode_request(std::string_view line);

// The response as one compact JSON object followed by the line feed.
std::string response_line(ResponseError const& error);

// Reads one response line; the error is the reader's message.
Result<ResponseError> decode_response(std::string_view line);

// The desktop's reading of one response line: success when "error" is null or absent; the
// helper's text as the failure; "Resposta de áudio inválida: {e}" for a line that is no response.
Result<void> response_outcome(std::string_view line);

} // namespace vrel::audio
