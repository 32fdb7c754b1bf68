// The whole vault on the real file system under real data protection (a key file, no session
// bus): what reaches the disk, a lost key, several processes writing at once, and writers killed
// in the middle of a write.

#include "core/vault/session_commands.h"
#include "core/vault/session_items.h"
#include "core/vault/vault_files.h"
#include "core/vault/vault_texts.h"
#include "platform/secret/key_file_store.h"
#include "platform/secret/sodium_protector.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace vrel::vault {
namespace {

namespace fs = std::filesystem;
using secret::KEY_FILE_NAME;
using secret::KeyFileStore;
using secret::SodiumProtector;
using vrel::test::read_file;
using vrel::test::TempFolder;

// Wraps comma-joined item() pairs in the versioned document; nothing is escaped, so the values
// used here hold no quotes or backslashes.
std::string document(std::string const& items) { return R"({"format":"vrel-session-v1","items":{)" + items + "}}"; }

std::string item(char const* key, std::string const& value) { return "\"" + std::string(key) + "\":\"" + value + "\""; }

// One desktop process's view of the vault: its own Sessions lock and last-seen map, its own
// protector over the shared key file.
class VaultUser {
public:
    // Each member is built from the one declared before it, so the field order below must stay as
    // it is.
    explicit VaultUser(fs::path const& directory)
        : m_store(directory / KEY_FILE_NAME), m_protector(m_store), m_access{directory, m_protector} {}

    // read, write and clear share m_sessions.last_seen, so one VaultUser's write follows what its
    // own earlier reads saw.
    Result<std::optional<std::string>> read(ViewId caller) { return read_session(m_sessions.last_seen, m_access, caller); }
    Result<void> write(ViewId caller, std::string const& value) {
        return write_session(m_sessions.last_seen, m_access, caller, value);
    }
    Result<void> clear() { return clear_session(m_sessions.last_seen, m_access); }

private:
    KeyFileStore m_store;
    SodiumProtector m_protector;
    Sessions m_sessions;
    VaultAccess m_access;
};

// A caller of its own, whose reads leave the writer's entry alone.
std::optional<std::string> stored_item(VaultUser& user, char const* key) {
    // Reads as TabBar rather than Tab, so checking the vault leaves the Tab writer's entry alone;
    // read failure, undecodable text and a missing key all come back as nullopt.
    auto text = user.read(ViewId::TabBar);
    if (!text)
        return std::nullopt;
    auto items = decode_session_items(*text);
    if (!items)
        return std::nullopt;
    auto found = items->find(key);
    return found == items->end() ? std::nullopt : std::optional<std::string>(found->second);
}

TEST(VaultOnDisk, TheVaultFileNeverHoldsTheSessionInTheClear) {
    TempFolder temp;
    VaultUser user(temp.path());
    std::string const marker = "MARCADOR-SESSAO-7f3c9e";
    // Reads before writing, as every writer in these tests does.
    ASSERT_TRUE(user.read(ViewId::Tab));
    ASSERT_TRUE(user.write(ViewId::Tab, document(item(AUTH_SESSION_KEYS[0].data(), marker))));
    auto bytes = read_file(temp.path() / VAULT_FILE_NAME);
    ASSERT_FALSE(bytes.empty());
    // The raw file must contain neither the value, the format tag nor the key name, while the
    // read-back below proves the protected bytes still decode.
    EXPECT_EQ(bytes.find(marker), std::string::npos);
    EXPECT_EQ(bytes.find("vrel-session-v1"), std::string::npos);
    EXPECT_EQ(bytes.find("vrel-auth-session"), std::string::npos);
    EXPECT_EQ(stored_item(user, "vrel-auth-session"), marker);
}

TEST(VaultOnDisk, AChangedVaultFile_IsRefusedWhole) {
    TempFolder temp;
    VaultUser user(temp.path());
    ASSERT_TRUE(user.read(ViewId::Tab));
    ASSERT_TRUE(user.write(ViewId::Tab, document(item("vrel-auth-session", "s"))));
    auto path = temp.path() / VAULT_FILE_NAME;
    auto original = read_file(path);
    // Flips one bit at the first, second, 31st and last byte; each changed file must fail the
    // whole read, never give back part of it.
    for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{30}, original.size() - 1}) {
        auto changed = original;
        changed[at] = static_cast<char>(changed[at] ^ 0x40);
        test::write_file(path, changed);
        EXPECT_EQ(user.read(ViewId::Tab).error().text, VAULT_ACCESS_FAILED) << "byte " << at;
    }
    // An empty file and a half-length file must fail in the same way.
    test::write_file(path, "");
    EXPECT_EQ(user.read(ViewId::Tab).error().text, VAULT_ACCESS_FAILED);
    test::write_file(path, original.substr(0, original.size() / 2));
    EXPECT_EQ(user.read(ViewId::Tab).error().text, VAULT_ACCESS_FAILED);
}

TEST(VaultOnDisk, AfterTheKeyIsDeleted_ReadingFailsAndANewVaultStartsAfresh) {
    TempFolder temp;
    VaultUser user(temp.path());
    ASSERT_TRUE(user.read(ViewId::Tab));
    ASSERT_TRUE(user.write(ViewId::Tab, document(item("vrel-auth-session", "old"))));
    // Only the key file goes; the vault file stays on disk.
    ASSERT_TRUE(fs::remove(temp.path() / KEY_FILE_NAME));

    EXPECT_EQ(user.read(ViewId::Tab).error().text, VAULT_ACCESS_FAILED);
    // Writes merge against the stored document, which no longer opens.
    EXPECT_EQ(user.write(ViewId::Tab, document(item("vrel-auth-session", "new"))).error().text, VAULT_ACCESS_FAILED);
    EXPECT_FALSE(fs::exists(temp.path() / KEY_FILE_NAME)) << "a failed read never makes a key";

    // Clearing works without the key and leaves an empty vault, so the next read yields nullopt
    // and the next write makes a new key file.
    ASSERT_TRUE(user.clear());
    EXPECT_EQ(user.read(ViewId::Tab).value(), std::nullopt);
    ASSERT_TRUE(user.write(ViewId::Tab, document(item("vrel-auth-session", "new"))));
    EXPECT_TRUE(fs::exists(temp.path() / KEY_FILE_NAME));
    EXPECT_EQ(user.read(ViewId::Tab).value(), document(item("vrel-auth-session", "new")));
}

// Each child writes its own item `rounds` times, starting together with the others. After every
// accepted write it reads the vault back: its item must be exactly what it wrote, or the other
// process lost its update. Exit 0 when all went well; the failing round's number otherwise.
[[noreturn]] void write_own_item(fs::path const& directory, char const* key, std::string const& name, int rounds, int start_fd) {
    // No byte is ever sent: read returns at end of file once every write end is closed, which
    // happens only after the parent has forked both children, so both start together.
    char go;
    (void)!::read(start_fd, &go, 1);
    VaultUser user(directory);
    if (!user.read(ViewId::Tab))
        ::_exit(2);
    for (int round = 0; round < rounds; ++round) {
        std::string value = name + "-" + std::to_string(round);
        // Each round reads afresh, sets only its own key and writes the whole document back; if
        // the other process's concurrent write overwrote it, the check at the end of the round
        // sees an older value and exits 6.
        auto base = user.read(ViewId::Tab);
        if (!base)
            ::_exit(3);
        auto items = decode_session_items(*base);
        if (!items)
            ::_exit(4);
        (*items)[key] = value;
        if (!user.write(ViewId::Tab, encode_session_document(*items)))
            ::_exit(5);
        if (stored_item(user, key) != value)
            ::_exit(6);
    }
    ::_exit(0);
}

TEST(VaultAcrossProcesses, TwoWritersAtOnce_NeverLoseAnAcceptedUpdateNorBreakTheVault) {
    constexpr int ROUNDS = 300;
    TempFolder temp;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    struct Writer {
        char const* key;
        std::string name;
        pid_t pid = -1;
    };
    // The two writers use different keys, so neither write conflicts with the other's item.
    Writer writers[] = {{"vrel-auth-session", "a"}, {"vrel-auth-session-user", "b"}};
    for (auto& writer : writers) {
        writer.pid = ::fork();
        ASSERT_GE(writer.pid, 0);
        // The child closes its copy of the write end, or end of file could never reach it;
        // write_own_item never returns, so the child does not continue this loop and fork again.
        if (writer.pid == 0) {
            ::close(start[1]);
            write_own_item(temp.path(), writer.key, writer.name, ROUNDS, start[0]);
        }
    }
    ::close(start[0]);
    ::close(start[1]);
    for (auto const& writer : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(writer.pid, &status, 0), writer.pid);
        EXPECT_TRUE(WIFEXITED(status)) << writer.name;
        EXPECT_EQ(WEXITSTATUS(status), 0) << writer.name << " failed (see write_own_item for the code)";
    }
    VaultUser observer(temp.path());
    // After 300 rounds each key must hold its last value, for example "a-299".
    EXPECT_EQ(stored_item(observer, "vrel-auth-session"), "a-" + std::to_string(ROUNDS - 1));
    EXPECT_EQ(stored_item(observer, "vrel-auth-session-user"), "b-" + std::to_string(ROUNDS - 1));
}

// Writes round after round, telling the parent which value it is about to write.
[[noreturn]] void write_until_killed(fs::path const& directory, int iteration, int report_fd) {
    // Reports each value before writing it, so when the kill lands the last reported value may or
    // may not have reached the vault.
    VaultUser user(directory);
    if (!user.read(ViewId::Tab))
        ::_exit(2);
    for (int round = 0;; ++round) {
        std::string value = std::to_string(iteration) + "-" + std::to_string(round);
        std::string line = value + "\n";
        if (::write(report_fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            ::_exit(3);
        if (!user.write(ViewId::Tab, document(item("vrel-auth-session", value))))
            ::_exit(4);
    }
}

// Reads to end of file, which comes once the killed child's end and the parent's copy are both
// closed, then splits on newlines; an unterminated tail is dropped.
std::vector<std::string> reported_values(int fd) {
    std::string all;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        all.append(buffer, static_cast<std::size_t>(got));
    std::vector<std::string> values;
    std::size_t at = 0;
    for (std::size_t end; (end = all.find('\n', at)) != std::string::npos; at = end + 1)
        values.push_back(all.substr(at, end - at));
    return values;
}

TEST(VaultAcrossProcesses, AWriterKilledAtAnyPoint_LeavesTheOldOrTheNewDocument) {
    constexpr int ITERATIONS = 60;
    TempFolder temp;
    // The random delay of 0 to 6000 microseconds lets the kill land at varied points, including
    // before the first write.
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay_us(0, 6000);
    VaultUser observer(temp.path());
    std::optional<std::string> before; // what the vault held when the iteration began
    for (int iteration = 0; iteration < ITERATIONS; ++iteration) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(report[0]);
            write_until_killed(temp.path(), iteration, report[1]);
        }
        ::close(report[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Any normal exit means the writer hit an error path rather than being killed.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);
        auto values = reported_values(report[0]);
        ::close(report[0]);

        // The second-to-last reported write finished before the last report, so the vault holds it
        // or the last one. Example: with reports "5-0", "5-1" and "5-2" only "5-1" or "5-2" may
        // remain. With fewer reports the previous iteration's value stands in.
        std::optional<std::string> allowed_old = values.size() >= 2 ? std::optional(values[values.size() - 2]) : before;
        std::optional<std::string> allowed_new = values.empty() ? before : std::optional(values.back());
        auto text = observer.read(ViewId::TabBar);
        ASSERT_TRUE(text) << "iteration " << iteration << ": " << text.error().text;
        std::optional<std::string> now;
        // An empty vault, possible when no write ever finished, leaves now as nullopt, which
        // matches before on the first iteration.
        if (*text) {
            auto items = decode_session_items(**text);
            ASSERT_TRUE(items) << items.error().text;
            now = items->at("vrel-auth-session");
        }
        EXPECT_TRUE(now == allowed_old || now == allowed_new)
            << "iteration " << iteration << ": holds " << now.value_or("<none>") << ", expected "
            << allowed_old.value_or("<none>") << " or " << allowed_new.value_or("<none>");
        // Carries what the vault held into the next iteration's allowed values.
        before = now;
    }
}

} // namespace
} // namespace vrel::vault
