// The key file store and the sealed format, on the real file system and libsodium, with no
// session bus.

#include "core/vault/vault_texts.h"
#include "platform/secret/key_file_store.h"
#include "platform/secret/sodium_protector.h"
#include "platform/secret/user_data_protector.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <set>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vrel::secret {
namespace {

namespace fs = std::filesystem;
using vrel::test::read_file;
using vrel::test::TempFolder;
using vrel::test::write_file;

// Views the string's bytes without copying, so the span is valid only while text lives.
std::span<std::uint8_t const> bytes_of(std::string const& text) {
    return {reinterpret_cast<std::uint8_t const*>(text.data()), text.size()};
}

std::string text_of(vault::Bytes const& bytes) { return {bytes.begin(), bytes.end()}; }

std::string key_text(SecretKey const& key) { return {key.bytes().begin(), key.bytes().end()}; }

class KeyFileStoreTest : public testing::Test {
protected:
    // The path sits two folders below the temp root, so the tests can check whether those folders
    // were created.
    fs::path key_file() const { return m_temp.path() / "data" / "br.com.vrel.quivra.windows" / KEY_FILE_NAME; }
    TempFolder m_temp;
};

// Loading with no key file succeeds and yields an empty optional, not an error. It must not create
// the folders along the path.
TEST_F(KeyFileStoreTest, NoKeyFileIsNoKey_AndLoadingCreatesNothing) {
    KeyFileStore store(key_file());
    auto key = store.load();
    ASSERT_TRUE(key);
    EXPECT_FALSE(key->has_value());
    EXPECT_FALSE(fs::exists(key_file().parent_path()));
}

TEST_F(KeyFileStoreTest, ACreatedKeyIsAPrivateFileOf32BytesThatLaterLoadsAgree) {
    KeyFileStore store(key_file());
    auto created = store.load_or_create();
    ASSERT_TRUE(created);
    struct stat status {};
    ASSERT_EQ(::lstat(key_file().c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // Only the permission bits are compared, so the created key must be readable and writable by
    // its owner alone.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_size, 32);
    EXPECT_EQ(key_text(*created), read_file(key_file()));
    // Fresh stores reading the same path must return the created key, and load_or_create must not
    // replace an existing one.
    EXPECT_EQ(key_text(KeyFileStore(key_file()).load().value().value()), key_text(*created));
    EXPECT_EQ(key_text(KeyFileStore(key_file()).load_or_create().value()), key_text(*created));
    // Only the key file is left beside it: no temporary names.
    EXPECT_EQ(std::distance(fs::directory_iterator(key_file().parent_path()), fs::directory_iterator()), 1);
}

// Each case makes something other than a plain 32-byte regular file at the key path. Both load and
// load_or_create must fail, and the path must still exist afterwards.
TEST_F(KeyFileStoreTest, KeyFilesThatAreNotPlainKeysOfTheUser_AreRefusedAndKept) {
    struct Case {
        char const* name;
        void (*make)(fs::path const& key_file, fs::path const& aside);
    };
    Case const cases[] = {
        {"31 bytes", [](fs::path const& key, fs::path const&) { write_file(key, std::string(31, 'k')); }},
        {"33 bytes", [](fs::path const& key, fs::path const&) { write_file(key, std::string(33, 'k')); }},
        {"empty", [](fs::path const& key, fs::path const&) { write_file(key, ""); }},
        {"directory", [](fs::path const& key, fs::path const&) { fs::create_directories(key); }},
        {"symbolic link to a good key",
         [](fs::path const& key, fs::path const& aside) {
             write_file(aside, std::string(32, 'k'));
             // The link points to a well-formed key, so only the fact that it is a link can cause
             // the refusal.
             fs::create_symlink(aside, key);
         }},
        {"fifo", [](fs::path const& key, fs::path const&) { ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0); }},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(each.name);
        TempFolder temp;
        fs::path key = temp.path() / KEY_FILE_NAME;
        each.make(key, temp.path() / "aside");
        KeyFileStore store(key);
        EXPECT_EQ(store.load().error().text, vault::VAULT_ACCESS_FAILED);
        EXPECT_EQ(store.load_or_create().error().text, vault::VAULT_ACCESS_FAILED);
        // symlink_status does not follow links, so this checks that the refused entry itself was
        // left in place.
        EXPECT_TRUE(fs::exists(fs::symlink_status(key)));
    }
}

TEST_F(KeyFileStoreTest, AKeyFileOthersMayRead_IsMadePrivateBeforeItsKeyIsUsed) {
    // Each mode gives group or other some access. Loading must still return the key and leave the
    // file at 0600.
    for (mode_t mode : {0644, 0660, 0606, 0777}) {
        SCOPED_TRACE(mode);
        TempFolder temp;
        fs::path key = temp.path() / KEY_FILE_NAME;
        write_file(key, std::string(32, 'k'));
        ASSERT_EQ(::chmod(key.c_str(), mode), 0);
        auto loaded = KeyFileStore(key).load();
        ASSERT_TRUE(loaded && loaded->has_value());
        EXPECT_EQ(key_text(**loaded), std::string(32, 'k'));
        struct stat status {};
        ASSERT_EQ(::stat(key.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u);
    }
}

TEST_F(KeyFileStoreTest, AKeyFileOfAnotherUser_IsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file away";
    fs::create_directories(key_file().parent_path());
    write_file(key_file(), std::string(32, 'k'));
    // The file goes to a uid other than root's, so the test, running as root, is not its owner.
    ASSERT_EQ(::chown(key_file().c_str(), 65534, 65534), 0);
    EXPECT_EQ(KeyFileStore(key_file()).load().error().text, vault::VAULT_ACCESS_FAILED);
}

// Eight forked processes create the key at the same moment. All must return the same 32 bytes,
// which must also be what is on disk.
TEST_F(KeyFileStoreTest, InstancesThatCreateTogether_AgreeOnOneKey) {
    constexpr int PROCESSES = 8;
    int pipes[PROCESSES][2];
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < PROCESSES; ++i) {
        ASSERT_EQ(::pipe(pipes[i]), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            char go;
            ::close(start[1]);
            (void)!::read(start[0], &go, 1); // all start when the parent closes the pipe
            auto key = KeyFileStore(key_file()).load_or_create();
            if (!key)
                ::_exit(1);
            (void)!::write(pipes[i][1], key->bytes().data(), key->bytes().size());
            ::_exit(0);
        }
        ::close(pipes[i][1]);
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);
    std::set<std::string> keys;
    for (int i = 0; i < PROCESSES; ++i) {
        // The read is expected to return 32 bytes in one call. A short read would fail the EXPECT.
        std::string key(32, '\0');
        EXPECT_EQ(::read(pipes[i][0], key.data(), key.size()), 32);
        ::close(pipes[i][0]);
        keys.insert(key);
        int status = 0;
        ::waitpid(children[static_cast<std::size_t>(i)], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // A single distinct key means that no process overwrote another's key.
    EXPECT_EQ(keys.size(), 1u);
    EXPECT_EQ(*keys.begin(), read_file(key_file()));
}

class SodiumProtectorTest : public KeyFileStoreTest {
protected:
    // m_store is declared before m_protector, so it is built first and already exists when the
    // protector is given it.
    KeyFileStore m_store{key_file()};
    SodiumProtector m_protector{m_store};
};

TEST_F(SodiumProtectorTest, ASealIsVersionNonceCiphertextAndTag_AndOpensWhole) {
    std::string plain = R"({"format":"vrel-session-v1","items":{"vrel-auth-session":"SEGREDO"}})";
    auto sealed = m_protector.protect(bytes_of(plain));
    ASSERT_TRUE(sealed);
    // 1 version byte, a 24-byte nonce, ciphertext as long as the plain text, and a 16-byte tag.
    // For the plain text here that is 41 bytes plus its length.
    EXPECT_EQ(sealed->size(), 1 + 24 + plain.size() + 16);
    EXPECT_EQ((*sealed)[0], SEALED_FORMAT_VERSION);
    EXPECT_EQ(text_of(*sealed).find("SEGREDO"), std::string::npos);
    EXPECT_EQ(text_of(m_protector.unprotect(*sealed).value()), plain);
    EXPECT_NE(*sealed, m_protector.protect(bytes_of(plain)).value()) << "each seal draws a new nonce";
    EXPECT_EQ(text_of(m_protector.unprotect(m_protector.protect(bytes_of("")).value()).value()), "");
}

// Flipping one bit at each position, cutting at each shorter length, and adding a byte must all
// fail with the same vault text.
TEST_F(SodiumProtectorTest, AnyChangedByte_OrAnyCut_IsRefused) {
    auto sealed = m_protector.protect(bytes_of("a small document")).value();
    for (std::size_t at = 0; at < sealed.size(); ++at) {
        auto changed = sealed;
        changed[at] ^= 0x01;
        EXPECT_EQ(m_protector.unprotect(changed).error().text, vault::VAULT_ACCESS_FAILED) << "byte " << at;
    }
    for (std::size_t length = 0; length < sealed.size(); ++length) {
        vault::Bytes cut(sealed.begin(), sealed.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(m_protector.unprotect(cut).error().text, vault::VAULT_ACCESS_FAILED) << "length " << length;
    }
    auto longer = sealed;
    longer.push_back(0);
    EXPECT_EQ(m_protector.unprotect(longer).error().text, vault::VAULT_ACCESS_FAILED);
}

TEST_F(SodiumProtectorTest, WithoutItsKey_ASealStaysShutAndNoKeyIsMade) {
    auto sealed = m_protector.protect(bytes_of("document")).value();
    // With the key file gone, unprotect must fail without creating a new key as a side effect.
    fs::remove(key_file());
    EXPECT_EQ(m_protector.unprotect(sealed).error().text, vault::VAULT_ACCESS_FAILED);
    EXPECT_FALSE(fs::exists(key_file()));
    // A new seal makes a new key, under which the old seal does not open.
    auto fresh = m_protector.protect(bytes_of("fresh")).value();
    EXPECT_TRUE(fs::exists(key_file()));
    EXPECT_EQ(text_of(m_protector.unprotect(fresh).value()), "fresh");
    EXPECT_EQ(m_protector.unprotect(sealed).error().text, vault::VAULT_ACCESS_FAILED);
}

// The bus address points to a socket path that was never created, and DISPLAY is unset, so the
// protector has to fall back to a key file under its data folder.
TEST(UserDataProtector, WithoutASessionBus_KeepsTheKeyInAFile) {
    TempFolder temp;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (temp.path() / "no-bus").string()).c_str(), 1);
    ::unsetenv("DISPLAY");
    UserDataProtector protector(temp.path() / "data");
    EXPECT_EQ(protector.store_kind(), KeyStoreKind::KeyFile);
    auto sealed = protector.protect(bytes_of("document")).value();
    EXPECT_TRUE(fs::exists(temp.path() / "data" / KEY_FILE_NAME));
    EXPECT_EQ(text_of(protector.unprotect(sealed).value()), "document");
}

} // namespace
} // namespace vrel::secret
