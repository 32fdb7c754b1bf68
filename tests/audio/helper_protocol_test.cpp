// The helper's request and response lines, good and hostile, as the two sides read them.

#include "core/audio/helper_protocol.h"
#include "core/util/utf8.h"

#include <gtest/gtest.h>

namespace vrel::audio {
namespace {

struct RequestCase {
    std::string name;
    std::string line;
    std::optional<Request> expected; // nullopt: refused
    std::string error_part = {};     // refused: a part of the reader's message
};

std::ostream& operator<<(std::ostream& out, RequestCase const& c) { return out << c.name; }

class RequestLines : public testing::TestWithParam<RequestCase> {};

TEST_P(RequestLines, are_read_or_refused_with_the_readers_message) {
    auto const& c = GetParam();
    auto request = decode_request(c.line);
    if (c.expected) {
        // ASSERT rather than EXPECT, because the next line dereferences the result; on failure the
        // reader's own message is streamed out.
        ASSERT_TRUE(request.has_value()) << request.error().text;
        EXPECT_EQ(*request, *c.expected);
    } else {
        ASSERT_FALSE(request.has_value());
        // Only a substring is checked, so each row names the stable part of the message and not
        // the whole reader text.
        EXPECT_NE(request.error().text.find(c.error_part), std::string::npos) << request.error().text;
        EXPECT_NE(request.error().text.find(" at line 1 column "), std::string::npos) << request.error().text;
    }
}

// Accepted rows show both forms. In the object form, keys may come in any order, unknown keys are
// skipped, and keys the operation does not use are ignored even when repeated or of the wrong
// type. In the array form, the operation comes first and the fields follow by position. Refused
// rows show that operation names are case-sensitive and that the object form rejects a missing or
// repeated field. A process id must be an integer from 0 to 4294967295. The array form needs exact
// lengths, and a NUL byte anywhere in the input is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, RequestLines,
    testing::Values(
        RequestCase{"recover", R"({"operation":"recover"})", RecoverRequest{}},
        RequestCase{"acknowledge", R"({"operation":"acknowledge_recovery"})", AcknowledgeRecoveryRequest{}},
        RequestCase{"acquire", R"({"operation":"acquire","token":"t1","owned_processes":[7,42]})",
                    AcquireRequest{"t1", {7, 42}}},
        RequestCase{"release", R"({"operation":"release","token":"t1"})", ReleaseRequest{"t1"}},
        RequestCase{"whitespace_around_tokens", " \t{ \"operation\" : \"recover\" }\r", RecoverRequest{}},
        RequestCase{"token_before_operation_with_extra_key", R"({"token":"x","extra":1,"operation":"release"})",
                    ReleaseRequest{"x"}},
        RequestCase{"release_ignores_owned_processes", R"({"operation":"release","token":"x","owned_processes":5})",
                    ReleaseRequest{"x"}},
        RequestCase{"recover_ignores_other_keys", R"({"operation":"recover","token":5,"token":6})", RecoverRequest{}},
        RequestCase{"acquire_with_duplicate_ids_and_max", R"({"operation":"acquire","token":"","owned_processes":[4294967295,0,0]})",
                    AcquireRequest{"", {4294967295u, 0, 0}}},
        RequestCase{"array_acquire_empty_list", R"(["acquire","tok",[]])", AcquireRequest{"tok", {}}},
        RequestCase{"array_recover", R"(["recover"])", RecoverRequest{}},
        RequestCase{"array_release", R"(["release","t"])", ReleaseRequest{"t"}},
        RequestCase{"array_acknowledge", R"(["acknowledge_recovery"])", AcknowledgeRecoveryRequest{}},
        RequestCase{"token_with_escapes_and_unicode", R"({"operation":"release","token":"a\"\\\n/é\u00e9"})",
                    ReleaseRequest{"a\"\\\n/éé"}},
        // refused
        RequestCase{"empty_line", "", std::nullopt, "unexpected end of input"},
        RequestCase{"whitespace_only", "  ", std::nullopt, "unexpected end of input"},
        RequestCase{"capital_operation", R"({"operation":"Recover"})", std::nullopt,
                    "unknown variant `Recover`, expected one of `recover`, `acknowledge_recovery`, `acquire`, `release`"},
        RequestCase{"missing_operation", R"({"token":"x"})", std::nullopt, "missing field `operation`"},
        RequestCase{"duplicate_operation", R"({"operation":"recover","operation":"recover"})", std::nullopt,
                    "duplicate field `operation`"},
        RequestCase{"operation_not_a_string", R"({"operation":1})", std::nullopt, "invalid type: integer `1`"},
        RequestCase{"acquire_missing_token", R"({"operation":"acquire","owned_processes":[]})", std::nullopt,
                    "missing field `token`"},
        RequestCase{"acquire_missing_processes", R"({"operation":"acquire","token":"t"})", std::nullopt,
                    "missing field `owned_processes`"},
        RequestCase{"acquire_duplicate_token", R"({"operation":"acquire","token":"t","token":"u","owned_processes":[]})",
                    std::nullopt, "duplicate field `token`"},
        RequestCase{"acquire_duplicate_processes",
                    R"({"operation":"acquire","token":"t","owned_processes":[],"owned_processes":[]})", std::nullopt,
                    "duplicate field `owned_processes`"},
        RequestCase{"release_duplicate_token", R"({"operation":"release","token":"t","token":"t"})", std::nullopt,
                    "duplicate field `token`"},
        RequestCase{"release_missing_token", R"({"operation":"release"})", std::nullopt, "missing field `token`"},
        RequestCase{"token_not_a_string", R"({"operation":"release","token":5})", std::nullopt,
                    "invalid type: integer `5`, expected a string"},
        RequestCase{"negative_process_id", R"({"operation":"acquire","token":"t","owned_processes":[-1]})",
                    std::nullopt, "invalid value: integer `-1`, expected u32"},
        RequestCase{"process_id_too_large", R"({"operation":"acquire","token":"t","owned_processes":[4294967296]})",
                    std::nullopt, "invalid value: integer `4294967296`, expected u32"},
        RequestCase{"process_id_fraction", R"({"operation":"acquire","token":"t","owned_processes":[1.5]})",
                    std::nullopt, "invalid type: floating point `1.5`, expected u32"},
        RequestCase{"processes_not_a_list", R"({"operation":"acquire","token":"t","owned_processes":{}})",
                    std::nullopt, "invalid type: map, expected a sequence"},
        RequestCase{"array_recover_with_extra", R"(["recover",1])", std::nullopt, "invalid length 1"},
        RequestCase{"array_release_short", R"(["release"])", std::nullopt, "invalid length 0"},
        RequestCase{"array_acquire_long", R"(["acquire","t",[],1])", std::nullopt, "invalid length 3"},
        RequestCase{"empty_array", R"([])", std::nullopt, "invalid length 0, expected internally tagged enum Request"},
        RequestCase{"a_string", R"("recover")", std::nullopt,
                    "invalid type: string \"recover\", expected internally tagged enum Request"},
        RequestCase{"null", "null", std::nullopt, "invalid type: null, expected internally tagged enum Request"},
        RequestCase{"a_string_with_a_quote", R"("a\"b")", std::nullopt,
                    R"(invalid type: string "a\"b", expected internally tagged enum Request)"},
        RequestCase{"trailing_characters", R"({"operation":"recover"} x)", std::nullopt, "syntax error"},
        RequestCase{"two_objects", R"({"operation":"recover"}{"operation":"recover"})", std::nullopt, "syntax error"},
        RequestCase{"truncated", R"({"operation":"rec)", std::nullopt, "syntax error"},
        RequestCase{"byte_order_mark", "\xEF\xBB\xBF{\"operation\":\"recover\"}", std::nullopt, "byte-order mark"},
        RequestCase{"deep_nesting", std::string(5000, '['), std::nullopt, "recursion limit exceeded"},
        RequestCase{"nul_and_junk_after_the_value", std::string("{\"operation\":\"release\",\"token\":\"x\"}\0junk", 39),
                    std::nullopt, "syntax error while parsing value - invalid literal; expected end of input at line 1 column 35"},
        RequestCase{"nul_inside_a_string", std::string("[\"release\",\"x\0\"]", 16), std::nullopt,
                    "control character U+0000 (NUL) must be escaped"},
        RequestCase{"nul_after_an_escape", std::string("[\"release\",\"\\\0\"]", 16), std::nullopt,
                    "forbidden character after backslash"},
        RequestCase{"nul_inside_a_number", std::string("[\"acquire\",\"t\",[1\0]]", 20), std::nullopt,
                    "invalid literal"}),
    [](auto const& info) { return info.param.name; });

// request_json writes no spaces and always puts operation first, then token, then owned_processes.
// An empty process list comes out as [], not as an omitted key.
TEST(RequestJson, is_compact_in_protocol_order) {
    EXPECT_EQ(request_json(RecoverRequest{}), R"({"operation":"recover"})");
    EXPECT_EQ(request_json(AcknowledgeRecoveryRequest{}), R"({"operation":"acknowledge_recovery"})");
    EXPECT_EQ(request_json(AcquireRequest{"a\"b\\c\x01/é", {3, 0, 4294967295u}}),
              R"({"operation":"acquire","token":"a\"b\\c\u0001/é","owned_processes":[3,0,4294967295]})");
    EXPECT_EQ(request_json(AcquireRequest{"t", {}}), R"({"operation":"acquire","token":"t","owned_processes":[]})");
    // A line feed inside the token is written as the two characters \n, so the request still fits
    // on one line.
    EXPECT_EQ(request_json(ReleaseRequest{"x\ny"}), R"({"operation":"release","token":"x\ny"})");
}

// Encoding then decoding must give back an equal request. This holds for repeated ids, which keep
// their order ({1,2,2}), and for tokens holding tabs, quotes, carriage returns and non-ASCII text.
TEST(RequestJson, reads_back_as_the_same_request) {
    std::vector<Request> requests = {RecoverRequest{}, AcknowledgeRecoveryRequest{},
                                     AcquireRequest{"\t\"q\"\r", {1, 2, 2}}, ReleaseRequest{"ç"}};
    for (auto const& request : requests) {
        auto line = request_json(request);
        // No raw line feed may appear, so every encoded request stays a single line.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_EQ(decode_request(line), request);
    }
}

// An absent error becomes null, and any text becomes a JSON string, including the empty text,
// which stays "" and does not become null. Each response ends with exactly one line feed.
TEST(ResponseLine, is_one_compact_object_and_a_line_feed) {
    EXPECT_EQ(response_line(std::nullopt), "{\"error\":null}\n");
    // Trace: Falhou "x" plus a line feed becomes "Falhou \"x\"\n" inside the object, followed by
    // the real line feed that ends the response.
    EXPECT_EQ(response_line(std::string("Falhou \"x\"\n")), "{\"error\":\"Falhou \\\"x\\\"\\n\"}\n");
    EXPECT_EQ(response_line(std::string()), "{\"error\":\"\"}\n");
}

// One response row: failure is nullopt when the line must read as success. Otherwise it is the
// expected error text, matched exactly or as a prefix when it ends in "…".
struct ResponseCase {
    std::string name;
    std::string line;
    std::optional<std::string> failure; // nullopt: success
};

std::ostream& operator<<(std::ostream& out, ResponseCase const& c) { return out << c.name; }

class ResponseLines : public testing::TestWithParam<ResponseCase> {};

TEST_P(ResponseLines, give_the_desktop_its_outcome) {
    auto const& c = GetParam();
    auto outcome = response_outcome(c.line);
    if (!c.failure) {
        EXPECT_TRUE(outcome.has_value()) << outcome.error().text;
        return;
    }
    ASSERT_FALSE(outcome.has_value());
    // Subtracting 3 drops the trailing ellipsis, which takes three bytes in UTF-8, and leaves the
    // prefix to compare.
    if (c.failure->ends_with("…"))
        EXPECT_TRUE(outcome.error().text.starts_with(c.failure->substr(0, c.failure->size() - 3))) << outcome.error().text;
    else
        EXPECT_EQ(outcome.error().text, *c.failure);
}

// A response succeeds when error is null or missing ({} counts) or when it is the one-element
// array [null]. Other keys are skipped, even with nested values. A string error comes back as the
// outcome text unchanged, even when empty. Any malformed response gets the prefix "Resposta de
// áudio inválida: " followed by the reader's message.
INSTANTIATE_TEST_SUITE_P(
    Table, ResponseLines,
    testing::Values(ResponseCase{"null_error", "{\"error\":null}\n", std::nullopt},
                    ResponseCase{"empty_object", "{}", std::nullopt},
                    ResponseCase{"array_of_null", "[null]", std::nullopt},
                    ResponseCase{"other_keys_skipped", R"({"x":[1,{"y":2}],"error":null,"z":true})", std::nullopt},
                    ResponseCase{"error_text", "{\"error\":\"Falhou\"}\n", "Falhou"},
                    ResponseCase{"empty_error_text", R"({"error":""})", ""},
                    ResponseCase{"array_of_text", R"(["Falhou"])", "Falhou"},
                    ResponseCase{"duplicate_error", R"({"error":null,"error":null})",
                                 "Resposta de áudio inválida: duplicate field `error`…"},
                    ResponseCase{"error_number", R"({"error":1})", "Resposta de áudio inválida: invalid type…"},
                    ResponseCase{"empty_array", R"([])", "Resposta de áudio inválida: invalid length 0…"},
                    ResponseCase{"long_array", R"([null,null])", "Resposta de áudio inválida: invalid length 2…"},
                    ResponseCase{"a_number", "5", "Resposta de áudio inválida: invalid type: integer `5`…"},
                    ResponseCase{"trailing", "{} x", "Resposta de áudio inválida: …"}),
    [](auto const& info) { return info.param.name; });

} // namespace
} // namespace vrel::audio

namespace vrel::audio {
namespace {

// Each of these lines is refused at a point next to multi-byte characters the message may quote.
// The whole error text must still be valid UTF-8.
TEST(RequestErrors, never_echo_a_cut_utf8_sequence) {
    for (std::string line : {"é", "{\"operation\":é}", "[\"recover\"] ção"}) {
        auto request = decode_request(line);
        ASSERT_FALSE(request.has_value());
        EXPECT_TRUE(is_valid_utf8(request.error().text)) << request.error().text;
    }
}

} // namespace
} // namespace vrel::audio
