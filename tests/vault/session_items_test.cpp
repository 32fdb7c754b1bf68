/*
 * Tests how session texts decode into items and how items encode back into a document. A table of
 * named cases feeds one parameterized test, where each text must either decode to an exact
 * SessionItems map or fail with one exact error text. The cases cover the v1 form, the legacy
 * token object kept whole as the session item, and the text that strict parsing refuses. Separate
 * tests check the canonical encoding, a round trip through decode, and the UTF-8 validator.
 */
#include "core/util/utf8.h"
#include "core/vault/session_items.h"
#include "core/vault/vault_texts.h"

#include <gtest/gtest.h>

#include <variant>

namespace vrel::vault {
namespace {

using Expected = std::variant<SessionItems, char const*>;

struct DecodeCase {
    char const* name;
    std::string text;
    Expected expected;
};

// nested_legacy(3) gives {"access_token":"a","refresh_token":"b","x":[[]]}, three levels deep
// counting the object; 128 levels are accepted and 129 are refused.
std::string nested_legacy(int depth) {
    // The object itself is one level; the rest are arrays.
    std::string deep = std::string(static_cast<std::size_t>(depth - 1), '[') + std::string(static_cast<std::size_t>(depth - 1), ']');
    return R"({"access_token":"a","refresh_token":"b","x":)" + deep + "}";
}

std::vector<DecodeCase> decode_cases() {
    // The legacy item holds the original text byte for byte, so inner spaces and trailing
    // whitespace must survive decoding.
    std::string const legacy_spaced = R"({ "access_token" : "a",  "refresh_token":"b", "extra": [1, 2] })";
    std::string const legacy_trailing = "{\"access_token\":\"a\",\"refresh_token\":\"b\"} \t\r\n";
    // Only the exact lower-case v1 tag is read as v1, and its items must be an object holding only
    // the three known keys with string values. Another format value plus both tokens falls back to
    // legacy, while no tokens, or a null token, fails as format. Trailing space, tab, CR and LF
    // are allowed but form feed is not, and any NUL byte fails.
    return {
        {"empty_items", R"({"format":"vrel-session-v1","items":{}})", SessionItems{}},
        {"all_items",
         R"({"format":"vrel-session-v1","items":{"vrel-auth-session":"s","vrel-auth-session-code-verifier":"c","vrel-auth-session-user":"u"}})",
         SessionItems{{"vrel-auth-session", "s"}, {"vrel-auth-session-code-verifier", "c"}, {"vrel-auth-session-user", "u"}}},
        {"other_members_ignored", R"({"items":{"vrel-auth-session-user":"u"},"other":1,"format":"vrel-session-v1"})",
         SessionItems{{"vrel-auth-session-user", "u"}}},
        {"number_value", R"({"format":"vrel-session-v1","items":{"vrel-auth-session":1}})", SESSION_ITEMS_INVALID},
        {"null_value", R"({"format":"vrel-session-v1","items":{"vrel-auth-session":null}})", SESSION_ITEMS_INVALID},
        {"object_value", R"({"format":"vrel-session-v1","items":{"vrel-auth-session":{}}})", SESSION_ITEMS_INVALID},
        {"fourth_key", R"({"format":"vrel-session-v1","items":{"vrel-auth-session":"s","vrel-auth-token":"t"}})",
         SESSION_ITEMS_INVALID},
        {"no_items", R"({"format":"vrel-session-v1"})", SESSION_ITEMS_INVALID},
        {"items_array", R"({"format":"vrel-session-v1","items":[]})", SESSION_ITEMS_INVALID},
        {"tag_in_other_case_falls_to_legacy", R"({"format":"VREL-SESSION-V1","access_token":"a","refresh_token":"b"})",
         SessionItems{{"vrel-auth-session", R"({"format":"VREL-SESSION-V1","access_token":"a","refresh_token":"b"})"}}},
        {"other_version_without_tokens", R"({"format":"vrel-session-v2","items":{}})", VAULT_FORMAT_INVALID},
        {"other_format_with_tokens", R"({"format":"other","access_token":"a","refresh_token":"b"})",
         SessionItems{{"vrel-auth-session", R"({"format":"other","access_token":"a","refresh_token":"b"})"}}},
        {"format_not_a_string_with_tokens", R"({"format":1,"access_token":"a","refresh_token":"b"})",
         SessionItems{{"vrel-auth-session", R"({"format":1,"access_token":"a","refresh_token":"b"})"}}},
        {"legacy_kept_byte_for_byte", legacy_spaced, SessionItems{{"vrel-auth-session", legacy_spaced}}},
        {"legacy_with_trailing_whitespace", legacy_trailing, SessionItems{{"vrel-auth-session", legacy_trailing}}},
        {"refresh_token_null", R"({"access_token":"a","refresh_token":null})", VAULT_FORMAT_INVALID},
        {"array", "[]", VAULT_FORMAT_INVALID},
        {"bare_string", R"("text")", VAULT_FORMAT_INVALID},
        {"empty_text", "", VAULT_FORMAT_INVALID},
        {"only_whitespace", " \n", VAULT_FORMAT_INVALID},
        {"trailing_whitespace", "{\"format\":\"vrel-session-v1\",\"items\":{}} \t\r\n", SessionItems{}},
        {"trailing_character", R"({"format":"vrel-session-v1","items":{}}x)", VAULT_FORMAT_INVALID},
        {"trailing_form_feed", "{\"format\":\"vrel-session-v1\",\"items\":{}}\f", VAULT_FORMAT_INVALID},
        {"two_values", R"({"format":"vrel-session-v1","items":{}}{})", VAULT_FORMAT_INVALID},
        {"cut_document", R"({"format":"vrel-session-v1","items":{})", VAULT_FORMAT_INVALID},
        {"byte_order_mark", "\xEF\xBB\xBF{\"format\":\"vrel-session-v1\",\"items\":{}}", VAULT_FORMAT_INVALID},
        {"comment", R"({"format":"vrel-session-v1","items":{}} // note)", VAULT_FORMAT_INVALID},
        {"nesting_128_accepted", nested_legacy(128), SessionItems{{"vrel-auth-session", nested_legacy(128)}}},
        {"nesting_129_refused", nested_legacy(129), VAULT_FORMAT_INVALID},
        {"legacy_with_nul_and_tail", std::string("{\"access_token\":\"a\",\"refresh_token\":\"b\"}\0junk", 42),
         VAULT_FORMAT_INVALID},
        {"nul_after_document", std::string("{\"format\":\"vrel-session-v1\",\"items\":{}}\0", 40), VAULT_FORMAT_INVALID},
        {"nul_inside_value", std::string("{\"format\":\"vrel-session-v1\",\"items\":{\"vrel-auth-session\":\"a\0\"}}", 63),
         VAULT_FORMAT_INVALID},
    };
}

// The name lambda below turns each case's name into its test name, so a failure shows which case
// broke.
class DecodeSessionItems : public testing::TestWithParam<DecodeCase> {};

// A mismatch in kind fails at once: an error where items were expected prints that error's text.
TEST_P(DecodeSessionItems, GivesTheItemsOrTheText) {
    auto const& param = GetParam();
    auto decoded = decode_session_items(param.text);
    if (auto const* items = std::get_if<SessionItems>(&param.expected)) {
        ASSERT_TRUE(decoded.has_value()) << decoded.error().text;
        EXPECT_EQ(*decoded, *items);
    } else {
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error().text, std::get<char const*>(param.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeSessionItems, testing::ValuesIn(decode_cases()),
                         [](auto const& info) { return std::string(info.param.name); });

// No stored text, meaning no vault, is empty items rather than an error.
TEST(DecodeSessionItems, NoTextIsNoItems) {
    auto decoded = decode_session_items(std::nullopt);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->empty());
}

// Keys come out in byte order, whatever order the map was built in, and an empty map still writes
// an empty items object.
TEST(EncodeSessionDocument, WritesCompactJsonWithKeysInByteOrder) {
    SessionItems items{{"vrel-auth-session-user", "u"}, {"vrel-auth-session", "s"}, {"vrel-auth-session-code-verifier", "c"}};
    EXPECT_EQ(encode_session_document(items),
              R"({"format":"vrel-session-v1","items":{"vrel-auth-session":"s","vrel-auth-session-code-verifier":"c","vrel-auth-session-user":"u"}})");
    EXPECT_EQ(encode_session_document({}), R"({"format":"vrel-session-v1","items":{}})");
}

TEST(EncodeSessionDocument, EscapesOnlyWhatJsonRequires) {
    SessionItems items{{"vrel-auth-session", "a\"b\\c\nd\x01/é"}};
    EXPECT_EQ(encode_session_document(items),
              "{\"format\":\"vrel-session-v1\",\"items\":{\"vrel-auth-session\":\"a\\\"b\\\\c\\nd\\u0001/é\"}}");
}

// A value that is itself JSON and a non-ASCII value both come back unchanged.
TEST(EncodeSessionDocument, RoundTripsThroughDecode) {
    SessionItems items{{"vrel-auth-session", R"({"access_token":"x"})"}, {"vrel-auth-session-user", "ü"}};
    auto decoded = decode_session_items(encode_session_document(items));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, items);
}

// The empty string counts as valid; PrintToString shows the bytes of any case that gives the wrong
// answer.
TEST(Utf8, AcceptsOnlyWellFormedText) {
    struct Case {
        std::string text;
        bool valid;
    };
    Case const cases[] = {
        {"", true},
        {"plain", true},
        {"é", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"ação €  𝄞", true},
        {"\xC0\x80", false},
        {"\xC0\xAF", false},
        {"\xE0\x80\xAF", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xE2\x82", false},
        {"\x80", false},
        {"\xFF", false},
        {"a\xC3", false},
    };
    for (auto const& each : cases)
        EXPECT_EQ(is_valid_utf8(each.text), each.valid) << testing::PrintToString(each.text);
}

} // namespace
} // namespace vrel::vault
