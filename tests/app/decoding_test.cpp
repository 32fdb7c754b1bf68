#include "app_fixture.h"

#include "core/channel/arguments.h"

namespace vrel::test {
namespace {

using nlohmann::json;

struct DecodingCase {
    char const* command;
    json args;
    char const* label;
    std::string expected; // the rejection text
};

std::string invalid(std::string_view command, std::string_view key) {
    return "Argumento inválido para o comando " + std::string(command) + ": " + std::string(key);
}

json snapshot() { return json{{"active", "workspace-a"}, {"tabs", json::array({{{"id", "workspace-a"}, {"title", "A"}, {"loading", false}}})}}; }

class DecodingTest : public AppTest {
protected:
    DecodingTest() {
        add_tab_record("tab-0");
        host.set_view("tab-0", QUIVRA_URL);
    }
};

TEST_F(DecodingTest, undecodable_arguments_are_refused_before_the_caller_check) {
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
        auto reads_before = host.url_reads();
        EXPECT_EQ(rejection(c.command, c.args, c.label), c.expected);
        EXPECT_EQ(host.url_reads(), reads_before) << "the caller check ran";
    }
}

TEST_F(DecodingTest, a_structurally_wrong_snapshot_names_the_key_and_the_readers_message) {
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
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        EXPECT_EQ(rejection(c.command, c.args, c.label), c.expected);
    }
}

TEST(ArgumentsTest, tabs_action_without_id_and_with_null_id_decode_the_same) {
    auto without = Arguments("tabs_action", json{{"action", "new"}}).optional_text("id");
    auto with_null = Arguments("tabs_action", json{{"action", "new"}, {"id", nullptr}}).optional_text("id");
    ASSERT_TRUE(without && with_null);
    EXPECT_EQ(*without, std::nullopt);
    EXPECT_EQ(*with_null, std::nullopt);
}

TEST(ArgumentsTest, unsigned_64_bit_values_cover_the_whole_range_and_nothing_else) {
    auto read = [](char const* text) { return Arguments("c", json::parse(text)).unsigned64("n"); };
    EXPECT_EQ(read(R"({"n":0})"), 0u);
    EXPECT_EQ(read(R"({"n":18446744073709551615})"), 18446744073709551615ull);
    EXPECT_FALSE(read(R"({"n":18446744073709551616})"));
    EXPECT_FALSE(read(R"({"n":1e3})"));
    EXPECT_FALSE(read(R"({"n":-0.0})"));
    EXPECT_FALSE(read(R"({"n":true})"));
    EXPECT_EQ(Arguments("c", json{{"n", 5}}).unsigned64("n"), 5u); // a signed integer built in code
    EXPECT_FALSE(Arguments("c", json{{"n", -5}}).unsigned64("n"));
}

} // namespace
} // namespace vrel::test
