// The Secret Service key store and the vault on it, against a real gnome-keyring daemon on a
// private session bus (run_with_keyring.sh starts and stops both). Run on its own, outside that
// sandbox, the program does nothing, so it can never touch a developer's real keyring.

#include "core/vault/session_commands.h"
#include "core/vault/session_items.h"
#include "core/vault/vault_files.h"
#include "core/vault/vault_texts.h"
#include "platform/secret/key_file_store.h"
#include "platform/secret/secret_service_store.h"
#include "platform/secret/user_data_protector.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so each child inherits the parent's environment, and with it reaches the
// same private bus.
extern char** environ;

namespace vrel::secret {
namespace {

namespace fs = std::filesystem;
using vrel::test::read_file;
using vrel::test::TempFolder;

// Makes main run print_key instead of the tests; spawned children pass it followed by the lock
// file path.
constexpr char PRINT_KEY_FLAG[] = "--print-key";

// Two lowercase hex digits per byte, so keys from different stores and processes compare as text;
// bytes 0x0a, 0xff give "0aff". digits has room for two characters and the terminator snprintf
// writes.
std::string hex(SecretKey const& key) {
    std::string text;
    char digits[3];
    for (auto byte : key.bytes()) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// Views the string's bytes without copying, so the span lasts only as long as text; a temporary
// built from a literal lasts to the end of the full expression holding the call.
std::span<std::uint8_t const> bytes_of(std::string const& text) {
    return {reinterpret_cast<std::uint8_t const*>(text.data()), text.size()};
}

// SetUp forgets any key a previous test left, so each test starts from an empty keyring entry.
// store() builds a new store on every call, each pointing at the same lock file, so one test can
// compare separate stores.
class SecretServiceTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store().forget()); }
    SecretServiceStore store() { return SecretServiceStore(m_temp.path() / "session.key.lock"); }
    TempFolder m_temp;
};

// answers() only checks that a service is on the bus; usable() is what says whether it can keep a
// key.
TEST_F(SecretServiceTest, TheServiceAnswersOnThePrivateBus) { EXPECT_TRUE(SecretServiceStore::answers()); }

// The first load succeeds with no value. load_or_create then makes a key, and later stores,
// through both load and load_or_create, must find that same key rather than make another. After
// forget, load is empty again.
TEST_F(SecretServiceTest, AKeyIsCreatedOnceAndFoundAgainByOtherStores) {
    auto nothing = store().load();
    ASSERT_TRUE(nothing) << nothing.error().text;
    EXPECT_FALSE(nothing->has_value());
    auto created = store().load_or_create();
    ASSERT_TRUE(created) << created.error().text;
    EXPECT_EQ(hex(store().load().value().value()), hex(*created));
    EXPECT_EQ(hex(store().load_or_create().value()), hex(*created));
    ASSERT_TRUE(store().forget());
    EXPECT_FALSE(store().load().value().has_value());
}

TEST_F(SecretServiceTest, WithAServiceOnTheBus_TheProtectorKeepsNoKeyFile) {
    UserDataProtector protector(m_temp.path());
    EXPECT_EQ(protector.store_kind(), KeyStoreKind::SecretService);
    auto sealed = protector.protect(bytes_of("document"));
    ASSERT_TRUE(sealed) << sealed.error().text;
    auto plain = protector.unprotect(*sealed);
    ASSERT_TRUE(plain) << plain.error().text;
    EXPECT_EQ(std::string(plain->begin(), plain->end()), "document");
    EXPECT_FALSE(fs::exists(m_temp.path() / KEY_FILE_NAME));
}

TEST_F(SecretServiceTest, AKeyFileThatExistsAlready_DecidesOverTheService) {
    // A user whose key lives in a file keeps it there when a Secret Service appears later.
    ASSERT_TRUE(KeyFileStore(m_temp.path() / KEY_FILE_NAME).load_or_create());
    UserDataProtector protector(m_temp.path());
    EXPECT_EQ(protector.store_kind(), KeyStoreKind::KeyFile);
    auto sealed = protector.protect(bytes_of("document"));
    ASSERT_TRUE(sealed) << sealed.error().text;
    // Protecting and unprotecting still work through the key file.
    EXPECT_TRUE(protector.unprotect(*sealed));
}

// A service with no keyring could keep the key only after a prompt, which nobody may answer: the
// key goes to a key file, and nothing is asked.
TEST(ServiceWithoutCollection, TheProtectorKeepsAKeyFileAndAsksNothing) {
    TempFolder temp;
    // Both checks must hold for this case: a service answers on the bus, but usable() says it
    // cannot keep the key.
    ASSERT_TRUE(SecretServiceStore::answers());
    EXPECT_FALSE(SecretServiceStore::usable());
    UserDataProtector protector(temp.path());
    EXPECT_EQ(protector.store_kind(), KeyStoreKind::KeyFile);
    auto sealed = protector.protect(bytes_of("document"));
    ASSERT_TRUE(sealed) << sealed.error().text;
    auto plain = protector.unprotect(*sealed);
    ASSERT_TRUE(plain) << plain.error().text;
    EXPECT_EQ(std::string(plain->begin(), plain->end()), "document");
    EXPECT_TRUE(fs::is_regular_file(temp.path() / KEY_FILE_NAME));
}

// The marker must not appear anywhere in the vault file's bytes. Forgetting the key makes the
// vault unreadable; clear then removes it and forgets every reader, so a fresh read must come
// before the write that makes the vault work again.
TEST_F(SecretServiceTest, TheVaultOnTheServicesKey_HidesItsTextAndIsLostWithTheKey) {
    UserDataProtector protector(m_temp.path());
    Sessions sessions;
    vault::VaultAccess access{m_temp.path(), protector};
    std::string const marker = "MARCADOR-CHAVEIRO-41d2";
    std::string const document = R"({"format":"vrel-session-v1","items":{"vrel-auth-session":")" + marker + "\"}}";
    // A read must come first, because a write from a caller with no earlier read is refused.
    ASSERT_TRUE(vault::read_session(sessions.last_seen, access, ViewId::Tab));
    auto written = vault::write_session(sessions.last_seen, access, ViewId::Tab, document);
    ASSERT_TRUE(written) << written.error().text;
    EXPECT_EQ(read_file(m_temp.path() / vault::VAULT_FILE_NAME).find(marker), std::string::npos);
    EXPECT_EQ(vault::read_session(sessions.last_seen, access, ViewId::Tab).value(), document);

    ASSERT_TRUE(store().forget());
    EXPECT_EQ(vault::read_session(sessions.last_seen, access, ViewId::Tab).error().text, vault::VAULT_ACCESS_FAILED);
    ASSERT_TRUE(vault::clear_session(sessions.last_seen, access));
    ASSERT_TRUE(vault::read_session(sessions.last_seen, access, ViewId::Tab));
    ASSERT_TRUE(vault::write_session(sessions.last_seen, access, ViewId::Tab, document));
    EXPECT_EQ(vault::read_session(sessions.last_seen, access, ViewId::Tab).value(), document);
}

// Six copies of this program run load_or_create at once on an empty keyring, all through the same
// lock file, and each prints its key. Exactly one distinct key must come back, and it must be the
// one the keyring holds afterwards.
TEST_F(SecretServiceTest, InstancesThatCreateTogether_AgreeOnOneKey) {
    constexpr int PROCESSES = 6;
    std::string lock_file = (m_temp.path() / "session.key.lock").string();
    std::vector<std::pair<pid_t, FILE*>> children;
    for (int i = 0; i < PROCESSES; ++i) {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdout becomes the pipe's write end; the read end is closed in the child so
        // that only the parent holds it.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // /proc/self/exe starts this same test binary again, where main sees the flag and prints
        // one key.
        char const* argv[] = {"/proc/self/exe", PRINT_KEY_FLAG, lock_file.c_str(), nullptr};
        pid_t pid = -1;
        int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, const_cast<char**>(argv), environ);
        // The parent next closes its own copy of the write end, so the child is the only writer
        // left and fgets below reaches end of file once the child exits.
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ASSERT_EQ(spawned, 0);
        children.emplace_back(pid, ::fdopen(out[0], "r"));
    }
    std::set<std::string> keys;
    for (auto [pid, output] : children) {
        char line[128] = {};
        // strcspn cuts the trailing newline so the text matches what hex() returns; a child that
        // printed nothing adds no entry.
        if (std::fgets(line, sizeof line, output) != nullptr)
            keys.insert(std::string(line, std::strcspn(line, "\n")));
        std::fclose(output);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Each child must exit normally with status 0; print_key returns 1 after writing its error
        // to stderr.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Two children that created different keys would leave two entries here.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(*keys.begin(), hex(store().load().value().value()));
}

// Loads or creates the key through the given lock file and prints it as one hex line, returning
// the exit status for main.
int print_key(char const* lock_file) {
    auto key = SecretServiceStore(lock_file).load_or_create();
    if (!key) {
        std::fprintf(stderr, "%s\n", key.error().text.c_str());
        return 1;
    }
    std::printf("%s\n", hex(*key).c_str());
    return 0;
}

} // namespace
} // namespace vrel::secret

int main(int argc, char** argv) {
    // The child form is checked first and needs exactly three arguments, so spawned children print
    // their key without needing the sandbox variable.
    if (argc == 3 && std::strcmp(argv[1], vrel::secret::PRINT_KEY_FLAG) == 0)
        return vrel::secret::print_key(argv[2]);
    if (std::getenv("VREL_VAULT_KEYRING_SANDBOX") == nullptr) {
        std::printf("SKIP: run through run_with_keyring.sh, which gives it a private keyring\n");
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
