// The three session commands as a page reaches them: through the command table, behind the
// caller check, answering with the exact texts.

#include "../app/app_fixture.h"

#include "core/app/caller_checks.h"
#include "core/vault/session_commands.h"
#include "core/vault/vault_files.h"
#include "core/vault/vault_texts.h"

#include "fake_protector.h"
#include "temp_folder.h"

namespace vrel::test {
namespace {

namespace fs = std::filesystem;

std::string const DOCUMENT = R"({"format":"vrel-session-v1","items":{"vrel-auth-session":"s"}})";

// Each test starts with one view, "tab-0", at QUIVRA_URL and holding a tab record, which is the
// caller the commands below are sent as.
class SessionChannel : public AppTest {
protected:
    SessionChannel() {
        host.set_view("tab-0", QUIVRA_URL);
        add_tab_record("tab-0");
    }

    // The placement pairs data_dir() with the shared fake protector; until one is stored, every
    // vault command answers VAULT_UNAVAILABLE.
    void install_placement() {
        sessions_state(*app).placement.store(std::make_shared<vault::VaultPlacement const>(
            vault::VaultPlacement{data_dir(), protector}));
    }

    fs::path data_dir() const { return temp.path() / "data"; }
    // Wraps text as {"value": text}, the argument form write_session takes.
    nlohmann::json value(std::string text) { return {{"value", std::move(text)}}; }

    vrel::test::TempFolder temp;
    std::shared_ptr<vault::test::FakeProtector> protector = std::make_shared<vault::test::FakeProtector>();
};

// Clearing forgets every caller's read, so the last write is refused for want of a new read.
TEST_F(SessionChannel, a_tab_at_the_web_systems_origin_reads_writes_and_clears) {
    install_placement();
    EXPECT_EQ(success("read_session", {}, "tab-0"), "null");
    EXPECT_EQ(success("write_session", value(DOCUMENT), "tab-0"), "null");
    EXPECT_EQ(success("read_session", {}, "tab-0"), json_text(DOCUMENT));
    EXPECT_TRUE(fs::exists(data_dir() / vault::VAULT_FILE_NAME));
    EXPECT_EQ(success("clear_session", {}, "tab-0"), "null");
    EXPECT_FALSE(fs::exists(data_dir() / vault::VAULT_FILE_NAME));
    EXPECT_EQ(rejection("write_session", value(DOCUMENT), "tab-0"), vault::SESSION_NOT_READ);
}

TEST_F(SessionChannel, the_workspace_owner_passes_too) {
    install_placement();
    // Its view has no record of its own once the web system's tabs replaced the list.
    tabs_state(*app).tab_state.lock()->tabs.clear();
    set_owner("tab-0");
    EXPECT_EQ(success("read_session", {}, "tab-0"), "null");
}

TEST_F(SessionChannel, the_local_origin_is_not_admitted) {
    install_placement();
    // Only the view's origin changes and the tab record stays, so the refusal comes from the
    // origin check alone.
    host.set_view("tab-0", "vrel://localhost/recovery.html");
    for (auto name : {"read_session", "write_session", "clear_session"})
        EXPECT_EQ(rejection(name, value(DOCUMENT), "tab-0"), ORIGIN_NOT_AUTHORIZED) << name;
}

TEST_F(SessionChannel, without_a_placement_the_vault_is_unavailable) {
    EXPECT_EQ(rejection("read_session", {}, "tab-0"), vault::VAULT_UNAVAILABLE);
    EXPECT_EQ(rejection("write_session", value(DOCUMENT), "tab-0"), vault::VAULT_UNAVAILABLE);
    EXPECT_EQ(rejection("clear_session", {}, "tab-0"), vault::VAULT_UNAVAILABLE);
}

// No placement is installed here, yet the size text comes back, so the size check runs before the
// vault is looked for.
TEST_F(SessionChannel, an_oversized_value_is_refused_before_the_vault_is_looked_for) {
    EXPECT_EQ(rejection("write_session", value(std::string(vault::MAX_SESSION_BYTES + 1, ' ')), "tab-0"),
              vault::SESSION_TOO_LARGE);
}

TEST_F(SessionChannel, a_diagnostic_run_keeps_its_vault_in_its_own_folder) {
    fs::path diagnostic = temp.path() / "vrel-quivra-diagnostic-1";
    auto settings = plain_settings();
    settings.diagnostic_dir = diagnostic;
    // renew_app builds a new app with the diagnostic folder set, so the tab record is added again;
    // the vault then goes under diagnostic/"session" and data_dir() is never created.
    renew_app(std::move(settings));
    add_tab_record("tab-0");
    install_placement();
    EXPECT_EQ(success("read_session", {}, "tab-0"), "null");
    EXPECT_EQ(success("write_session", value(DOCUMENT), "tab-0"), "null");
    EXPECT_TRUE(fs::exists(diagnostic / "session" / vault::VAULT_FILE_NAME));
    EXPECT_FALSE(fs::exists(data_dir()));
}

TEST_F(SessionChannel, a_damaged_vault_answers_the_access_text) {
    install_placement();
    fs::create_directories(data_dir());
    // Bytes the protector cannot unseal answer the access text, not a format text.
    vrel::test::write_file(data_dir() / vault::VAULT_FILE_NAME, "garbage");
    EXPECT_EQ(rejection("read_session", {}, "tab-0"), vault::VAULT_ACCESS_FAILED);
}

} // namespace
} // namespace vrel::test
