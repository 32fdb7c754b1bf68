/*
 * Turns requests and responses into lines and back. Encoding builds nlohmann ordered_json values,
 * so keys keep the order they are written in, then compacts them. Decoding parses into a JsonNode
 * tree, then read_request or read_response accepts either an object keyed by field name or an
 * array in field order. Their error texts name the shape that was expected, and decode_request and
 * decode_response add the line position from end_position.
 */
#include "core/audio/helper_protocol.h"

#include "core/audio/json_tree.h"
#include "core/audio/session_identity.h"
#include "core/util/json_string.h"

#include <array>

#include <nlohmann/json.hpp>

namespace vrel::audio {

namespace {

using Kind = JsonNode::Kind;

constexpr char REQUEST_SHAPE[] = "internally tagged enum Request";
constexpr char ACQUIRE_SHAPE[] = "struct variant Request::Acquire";
constexpr char RELEASE_SHAPE[] = "struct variant Request::Release";
constexpr char RESPONSE_SHAPE[] = "struct Response";
// The order must match Operation, because read_operation casts the index it finds.
constexpr std::array<std::string_view, 4> OPERATIONS = {"recover", "acknowledge_recovery", "acquire", "release"};

enum class Operation { Recover, AcknowledgeRecovery, Acquire, Release };

Result<Operation> read_operation(JsonNode const& node) {
    if (node.kind != Kind::String)
        return fail(invalid_type(node, "variant identifier"));
    for (std::size_t i = 0; i < OPERATIONS.size(); ++i)
        if (node.text == OPERATIONS[i])
            return static_cast<Operation>(i);
    return fail("unknown variant `" + node.text +
                "`, expected one of `recover`, `acknowledge_recovery`, `acquire`, `release`");
}

Result<std::string> read_token(JsonNode const& node) {
    if (node.kind != Kind::String)
        return fail(invalid_type(node, "a string"));
    return node.text;
}

Result<std::vector<std::uint32_t>> read_process_ids(JsonNode const& node) {
    if (node.kind != Kind::Array)
        return fail(invalid_type(node, "a sequence"));
    std::vector<std::uint32_t> ids;
    ids.reserve(node.items.size());
    for (auto const& item : node.items)
        ids.push_back(static_cast<std::uint32_t>(TRY(read_unsigned(item, UINT32_MAX, "u32"))));
    return ids;
}

// The fields of Acquire and Release from an object's members; "operation" and unknown keys are
// skipped, a repeated field is refused.
Result<Request> read_struct_variant(Operation operation, JsonNode const& object) {
    // For a release, "owned_processes" counts as an unknown key and is skipped. Example:
    // {"operation":"release","token":"t","owned_processes":[1]} yields ReleaseRequest{"t"}.
    bool const acquire = operation == Operation::Acquire;
    std::optional<std::string> token;
    std::optional<std::vector<std::uint32_t>> processes;
    for (auto const& [name, value] : object.members) {
        if (name == "token") {
            if (token)
                return fail(duplicate_field("token"));
            token = TRY(read_token(value));
        } else if (acquire && name == "owned_processes") {
            if (processes)
                return fail(duplicate_field("owned_processes"));
            processes = TRY(read_process_ids(value));
        }
    }
    // The token is checked first, so a request missing both fields reports "token".
    if (!token)
        return fail(missing_field("token"));
    if (!acquire)
        return ReleaseRequest{std::move(*token)};
    if (!processes)
        return fail(missing_field("owned_processes"));
    return AcquireRequest{std::move(*token), std::move(*processes)};
}

Result<Request> read_object_form(JsonNode const& object) {
    JsonNode const* operation_node = nullptr;
    // "operation" is found before any field is read, so its place in the object does not matter.
    for (auto const& [name, value] : object.members) {
        if (name != "operation")
            continue;
        if (operation_node)
            return fail(duplicate_field("operation"));
        operation_node = &value;
    }
    if (!operation_node)
        return fail(missing_field("operation"));
    switch (TRY(read_operation(*operation_node))) {
    // Recover and acknowledge ignore any other members.
    case Operation::Recover: return RecoverRequest{};
    case Operation::AcknowledgeRecovery: return AcknowledgeRecoveryRequest{};
    case Operation::Acquire: return read_struct_variant(Operation::Acquire, object);
    case Operation::Release: return read_struct_variant(Operation::Release, object);
    }
    return fail(missing_field("operation"));
}

Result<Request> read_array_form(JsonNode const& array) {
    auto const& items = array.items;
    if (items.empty())
        return fail(invalid_length(0, REQUEST_SHAPE));
    auto operation = TRY(read_operation(items[0]));
    // The reported length leaves out the tag. Example: ["acquire","t"] has size 2, not 3, and
    // reports 1.
    auto expect_length = [&](std::size_t length, std::string_view shape) -> Result<void> {
        if (items.size() != length)
            return fail(invalid_length(items.size() - 1, shape));
        return {};
    };
    switch (operation) {
    case Operation::Recover:
        // Unit variants accept only the tag itself.
        TRY(expect_length(1, "unit variant Request::Recover"));
        return RecoverRequest{};
    case Operation::AcknowledgeRecovery:
        TRY(expect_length(1, "unit variant Request::AcknowledgeRecovery"));
        return AcknowledgeRecoveryRequest{};
    case Operation::Acquire: {
        TRY(expect_length(3, "struct variant Request::Acquire with 2 elements"));
        auto token = TRY(read_token(items[1]));
        auto processes = TRY(read_process_ids(items[2]));
        return AcquireRequest{std::move(token), std::move(processes)};
    }
    case Operation::Release: {
        TRY(expect_length(2, "struct variant Request::Release with 1 element"));
        auto token = TRY(read_token(items[1]));
        return ReleaseRequest{std::move(token)};
    }
    }
    return fail(invalid_length(items.size(), REQUEST_SHAPE));
}

Result<Request> read_request(JsonNode const& root) {
    if (root.kind == Kind::Object)
        return read_object_form(root);
    if (root.kind == Kind::Array)
        return read_array_form(root);
    return fail(invalid_type(root, REQUEST_SHAPE));
}

Result<ResponseError> read_error_value(JsonNode const& node) {
    // A null means success.
    if (node.kind == Kind::Null)
        return ResponseError{};
    if (node.kind == Kind::String)
        return ResponseError{node.text};
    return fail(invalid_type(node, "a string or null"));
}

Result<ResponseError> read_response(JsonNode const& root) {
    if (root.kind == Kind::Object) {
        std::optional<ResponseError> error;
        for (auto const& [name, value] : root.members) {
            if (name != "error")
                continue;
            if (error)
                return fail(duplicate_field("error"));
            error = TRY(read_error_value(value));
        }
        // A missing "error" also counts as success; other keys are ignored.
        return error.value_or(ResponseError{});
    }
    if (root.kind == Kind::Array) {
        // The array form must hold exactly one element.
        if (root.items.size() != 1)
            return fail(invalid_length(root.items.size(), "struct Response with 1 element"));
        return read_error_value(root.items[0]);
    }
    return fail(invalid_type(root, RESPONSE_SHAPE));
}

} // namespace

std::string request_json(Request const& request) {
    using Document = nlohmann::ordered_json;
    struct Writer {
        Document operator()(RecoverRequest const&) const { return {{"operation", "recover"}}; }
        Document operator()(AcknowledgeRecoveryRequest const&) const { return {{"operation", "acknowledge_recovery"}}; }
        Document operator()(AcquireRequest const& acquire) const {
            return {{"operation", "acquire"}, {"token", acquire.token}, {"owned_processes", acquire.owned_processes}};
        }
        Document operator()(ReleaseRequest const& release) const {
            return {{"operation", "release"}, {"token", release.token}};
        }
    };
    // Example: an acquire becomes {"operation":"acquire","token":"t","owned_processes":[1,2]}.
    return compact_json(std::visit(Writer{}, request));
}

Result<Request> decode_request(std::string_view line) {
    // Parse errors pass through TRY unchanged; only shape errors get the position appended here.
    auto root = TRY(parse_json_tree(line));
    auto request = read_request(root);
    if (!request)
        return fail(request.error().text + end_position(line));
    return request;
}

std::string response_line(ResponseError const& error) {
    // Starting from null makes nullopt write {"error":null}. An empty error text still writes a
    // string, which reads back as a failure.
    nlohmann::ordered_json document = {{"error", nullptr}};
    if (error)
        document["error"] = *error;
    return compact_json(document) + "\n";
}

Result<ResponseError> decode_response(std::string_view line) {
    auto root = TRY(parse_json_tree(line));
    auto response = read_response(root);
    if (!response)
        return fail(response.error().text + end_position(line));
    return response;
}

Result<void> response_outcome(std::string_view line) {
    auto response = decode_response(line);
    if (!response)
        return fail(INVALID_RESPONSE_PREFIX + response.error().text);
    // Any text, even an empty one, is a failure.
    if (*response)
        return fail(**response);
    return {};
}

} // namespace vrel::audio
