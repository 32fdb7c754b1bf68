/*
 * Checks that command arguments are decoded before any caller check. Each command's keys are read
 * in a fixed order, and the first key that cannot be decoded yields the text that invalid builds.
 * An unchanged URL-read counter on the host shows that the caller check never ran. Further cases
 * cover lone surrogates and ill-formed UTF-8 in raw argument text, and a snapshot of the wrong
 * shape. They also cover decodable arguments reaching the body, utf16_length, and the Arguments
 * reader's optional texts and unsigned 64-bit numbers.
 */
#include "app_fixture.h"

#include "core/channel/arguments.h"
#include "core/tab/tab_actions.h"
#include "core/tab/tab_view.h"
#include "core/util/utf8.h"

namespace vrel::test {
namespace {

using nlohmann::json;

// One row: the command, its arguments as JSON, and the caller's label.
struct DecodingCase {
    char const* command;
    json args;
    char const* label;
    std::string expected; // the rejection text
};

// Builds the rejection for an undecodable key; for example, invalid("tabs_action", "id") ends in
// "tabs_action: id". The key is the JSON key as the page writes it, so desktop_audio_acquire
// reports documentId.
std::string invalid(std::string_view command, std::string_view key) {
    return "Argumento inválido para o comando " + std::string(command) + ": " + std::string(key);
}

// A minimal well-formed snapshot with one tab, workspace-a, also active, so that a row breaking
// another key fails only on that key.
json snapshot() { return json{{"active", "workspace-a"}, {"tabs", json::array({{{"id", "workspace-a"}, {"title", "A"}, {"loading", false}}})}}; }

class DecodingTest : public AppTest {
protected:
    // tab-0 starts as a tab record at the web system's URL, so a row passing decoding would pass
    // tab-0's caller check and reach further.
    DecodingTest() {
        add_tab_record("tab-0");
        host.set_view("tab-0", QUIVRA_URL);
    }
};

TEST_F(DecodingTest, undecodable_arguments_are_refused_before_the_caller_check) {
    // lease rejects a fraction, a negative, 1.0 written as a float, 2^64 and a string, so only a
    // JSON unsigned integer within 64 bits passes.
    auto const cases = std::vector<DecodingCase>{
        {"workspace_sync", {{"lease", 1.5}, {"sequence", 1}, {"snapshot", snapshot()}}, "tab-0", invalid("workspace_sync", "lease")},
        {"workspace_sync", {{"lease", -1}, {"sequence", 1}, {"snapshot", snapshot()}}, "tab-0", invalid("workspace_sync", "lease")},
        {"workspace_sync", {{"lease", 1.0}, {"sequence", 1}, {"snapshot", snapshot()}}, "tab-0", invalid("workspace_sync", "lease")},
        {"workspace_sync", json::parse(R"({"lease":18446744073709551616,"sequence":1,"snapshot":{"active":"","tabs":[]}})"), "tab-0", invalid("workspace_sync", "lease")},
        {"workspace_sync", {{"lease", "1"}, {"sequence", 1}, {"snapshot", snapshot()}}, "tab-0", invalid("workspace_sync", "lease")},
        {"workspace_sync", {{"lease", 1}, {"sequence", nullptr}, {"snapshot", snapshot()}}, "tab-0", invalid("workspace_sync", "sequence")},
        {"workspace_sync", {{"lease", 1}, {"sequence", 1}}, "tab-0", invalid("workspace_sync", "snapshot")},
        // The first undecodable key in table order decides.
        {"workspace_sync", {{"lease", -1}, {"sequence", -1}}, "tab-0", invalid("workspace_sync", "lease")},
        {"workspace_error", {{"message", "x"}}, "tab-0", invalid("workspace_error", "lease")},
        {"workspace_error", {{"lease", 1}}, "tab-0", invalid("workspace_error", "message")},
        {"workspace_error", {{"message", 5}, {"lease", 1}}, "tab-0", invalid("workspace_error", "message")},
        {"workspace_disconnect", json::object(), "tab-0", invalid("workspace_disconnect", "lease")},
        {"workspace_disconnect", json::array({1}), "tab-0", invalid("workspace_disconnect", "lease")},
        {"tabs_action", json::object(), "quivra", invalid("tabs_action", "action")},
        {"tabs_action", {{"action", nullptr}}, "quivra", invalid("tabs_action", "action")},
        {"tabs_action", {{"action", "close"}, {"id", 7}}, "quivra", invalid("tabs_action", "id")},
        {"tabs_action", {{"action", "close"}, {"id", false}}, "quivra", invalid("tabs_action", "id")},
        {"tab_title", {{"title", json::array()}}, "tab-0", invalid("tab_title", "title")},
        {"tab_open_link", json::object(), "tab-0", invalid("tab_open_link", "url")},
        {"tab_shortcut", {{"action", true}}, "tab-0", invalid("tab_shortcut", "action")},
        {"write_session", {{"value", json::object()}}, "tab-0", invalid("write_session", "value")},
        {"desktop_audio_release", json::object(), "tab-0", invalid("desktop_audio_release", "token")},
        {"desktop_audio_acquire", {{"document_id", "x"}}, "tab-0", invalid("desktop_audio_acquire", "documentId")},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        // Taken per row, because earlier rows must not mask a read by this one.
        auto reads_before = host.url_reads();
        EXPECT_EQ(rejection(c.command, c.args, c.label), c.expected);
        EXPECT_EQ(host.url_reads(), reads_before) << "the caller check ran";
    }
}

// The texts that decide what runs (action names, tab ids, URLs, titles, tokens) are read whole from
// the argument text. A lone surrogate, which a page's JSON text writes as an escape, leaves that
// text unreadable: an argument error, and the caller check never runs. Ill-formed UTF-8 does the
// same. Written U+FFFD, as the bridge carries a lone surrogate that it finds unescaped, it is text
// like any other and names no action, tab or address of ours.
TEST_F(DecodingTest, lone_surrogates_in_argument_texts_are_argument_errors_or_text_that_matches_nothing) {
    struct Case {
        char const* command;
        std::string arguments; // as the page sent it
        char const* label;
        std::string expected; // the rejection text
    };
    // The arguments are raw text, so each escape reaches the command's own parser exactly as a
    // page wrote it.
    auto const cases = std::vector<Case>{
        {"tabs_action", R"({"action":"new\ud800"})", "quivra", invalid("tabs_action", "action")},
        {"tabs_action", R"({"action":"\udc00new"})", "quivra", invalid("tabs_action", "action")},
        {"tab_shortcut", R"({"action":"new\udbff\udbff"})", "tab-0", invalid("tab_shortcut", "action")},
        {"tab_open_link", R"({"url":"https://quivra.vrel.com.br/\ud800"})", "tab-0", invalid("tab_open_link", "url")},
        {"tab_title", R"({"title":"A\udfff"})", "tab-0", invalid("tab_title", "title")},
        {"write_session", R"({"value":"\ud800"})", "tab-0", invalid("write_session", "value")},
        {"desktop_audio_release", R"({"token":"t\ud800"})", "tab-0", invalid("desktop_audio_release", "token")},
        {"desktop_audio_acquire", R"({"documentId":"d\udc00"})", "tab-0", invalid("desktop_audio_acquire", "documentId")},
        // A surrogate's own bytes in UTF-8 (CESU-8), and a cut sequence, are not UTF-8 at all.
        {"tabs_action", "{\"action\":\"new\xED\xA0\x80\"}", "quivra", invalid("tabs_action", "action")},
        {"tab_open_link", "{\"url\":\"https://quivra.vrel.com.br/\xE2\x82\"}", "tab-0", invalid("tab_open_link", "url")},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.arguments);
        auto reads_before = host.url_reads();
        // The whole answer is compared, as rejection_answer builds it, so both the failure flag
        // and the text must match.
        auto answer = call_text(c.command, c.arguments, c.label);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, rejection_answer(c.expected));
        EXPECT_EQ(host.url_reads(), reads_before) << "the caller check ran";
    }

    // Written as U+FFFD the arguments decode, and the bodies refuse them as naming no tab, no
    // allowed shortcut and no valid address.
    auto const as_text = std::vector<DecodingCase>{
        {"tabs_action", {{"action", "activate"}, {"id", "workspace-a\uFFFD"}}, "quivra", "Aba não encontrada"},
        {"tab_shortcut", {{"action", "new\uFFFD"}}, "tab-0", SHORTCUT_NOT_AUTHORIZED},
        {"tab_open_link", {{"url", "https://quivra.vrel.com.br\uFFFD.example/"}}, "tab-0", ADDRESS_INVALID},
    };
    for (auto const& c : as_text) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        EXPECT_EQ(rejection(c.command, c.args, c.label), c.expected);
    }
}

TEST_F(DecodingTest, a_structurally_wrong_snapshot_names_the_key_and_the_readers_message) {
    // Three elements where the snapshot reader takes fewer; the two-element array in a later test
    // decodes. The rejection appends the reader's message in parentheses after the key.
    auto text = rejection("workspace_sync", {{"lease", 1}, {"sequence", 1}, {"snapshot", json::array({"", json::array(), 3})}}, "tab-0");
    EXPECT_EQ(text, invalid("workspace_sync", "snapshot") + " (invalid length 3, expected fewer elements in array)");
}

TEST_F(DecodingTest, decodable_arguments_reach_the_caller_check_and_the_body) {
    // In this order: the syncs at the end replace the tab records.
    auto const cases = std::vector<DecodingCase>{
        // Commands without arguments ignore whatever they are given.
        {"desktop_ready", nullptr, "tab-0", "<success null>"},
        {"tabs_snapshot", json::array({1, 2}), "tab-0", "Ação exclusiva da barra local"},
        {"tabs_action", {{"action", "new"}}, "quivra", WORKSPACE_NOT_CONNECTED},
        {"tabs_action", {{"action", "new"}, {"id", nullptr}}, "quivra", WORKSPACE_NOT_CONNECTED},
        {"tabs_action", {{"action", "activate"}, {"id", "workspace-a"}}, "quivra", "Aba não encontrada"},
        // An old lease: the body answers null and emits nothing.
        {"workspace_error", {{"message", ""}, {"lease", 3}}, "tab-0", "<success null>"},
        {"workspace_sync", {{"lease", 0}, {"sequence", 18446744073709551615ull}, {"snapshot", snapshot()}}, "tab-0", "<success null>"},
        {"workspace_sync", {{"lease", 1}, {"sequence", 2}, {"snapshot", json::array({"", json::array()})}, {"extra", 1}}, "tab-0", "Área de trabalho substituída"},
    };
    // A success with null shows here as "<success null>". The row with sequence 2^64−1 shows that
    // the largest sequence decodes. The row with an extra key shows that unknown keys are ignored.
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        EXPECT_EQ(rejection(c.command, c.args, c.label), c.expected);
    }
}

// The shell compares a message's UTF-8 with the length the page's string had, to know that it
// arrived whole.
TEST(Utf16Length, counts_one_unit_per_character_and_two_beyond_the_basic_plane) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::size_t units;
    };
    // Characters below U+10000 count one unit and those above count two, so a, U+10FFFF, b gives
    // 1+2+1 = 4. An embedded NUL counts as a character: read_session plus NUL is 12+1 = 13. {},
    // newline, read_session and U+FFFD give 2+1+12+1 = 16.
    Case const cases[] = {
        {"", 0},
        {"tabs_snapshot", 13},
        {"read_session\0"s, 13},
        {"{}\nread_session\uFFFD", 16},
        {"A\u00e7\u00e3o desconhecida", 17},
        {"\u20ac", 1},
        {"\U0001F600", 2},
        {"a\U0010FFFFb", 4},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(utf16_length(test.text), test.units);
    }
}

TEST(ArgumentsTest, tabs_action_without_id_and_with_null_id_decode_the_same) {
    // The outer value says the key decoded, and the inner one whether a text is present. A missing
    // key and null both give a decoded absence.
    auto without = Arguments("tabs_action", json{{"action", "new"}}).optional_text("id");
    auto with_null = Arguments("tabs_action", json{{"action", "new"}, {"id", nullptr}}).optional_text("id");
    ASSERT_TRUE(without && with_null);
    EXPECT_EQ(*without, std::nullopt);
    EXPECT_EQ(*with_null, std::nullopt);
}

TEST(ArgumentsTest, unsigned_64_bit_values_cover_the_whole_range_and_nothing_else) {
    // Parsing the JSON text keeps each number's written form, so 2^64−1 passes while 2^64, the
    // exponent form 1e3, negative zero and a boolean fail.
    auto read = [](char const* text) { return Arguments("c", json::parse(text)).unsigned64("n"); };
    EXPECT_EQ(read(R"({"n":0})"), 0u);
    EXPECT_EQ(read(R"({"n":18446744073709551615})"), 18446744073709551615ull);
    EXPECT_FALSE(read(R"({"n":18446744073709551616})"));
    EXPECT_FALSE(read(R"({"n":1e3})"));
    EXPECT_FALSE(read(R"({"n":-0.0})"));
    EXPECT_FALSE(read(R"({"n":true})"));
    EXPECT_EQ(Arguments("c", json{{"n", 5}}).unsigned64("n"), 5u); // a signed integer built in code
    // A negative signed integer fails, though the positive one built the same way passes.
    EXPECT_FALSE(Arguments("c", json{{"n", -5}}).unsigned64("n"));
}

} // namespace
} // namespace vrel::test
