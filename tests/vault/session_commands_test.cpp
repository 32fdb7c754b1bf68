/*
 * Runs the read, write and clear session commands against a vault folder in a temporary directory,
 * using a fake protector whose sealed bytes the tests handle as one mark byte followed by the
 * plain text, so they can plant stored documents and read them back directly. All three commands
 * share one ledger, Sessions::last_seen, which holds for each calling view the document that view
 * last read or wrote. A write is merged against the writer's entry, so a caller must read before
 * it writes, and a clear forgets every caller. Further tests cover the vault file's size limit,
 * how the file is replaced and its mode, and which folder holds the vault in a diagnostic run.
 */
#include "core/vault/session_commands.h"
#include "core/vault/session_vault_dir.h"
#include "core/vault/vault_files.h"
#include "core/vault/vault_texts.h"

#include "fake_protector.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace vrel::vault {
namespace {

namespace fs = std::filesystem;
using test::FakeProtector;
using vrel::test::read_file;
using vrel::test::TempFolder;
using vrel::test::write_file;

// Two callers. The vault keeps an entry per calling web view and does not mind which views they are
// (the caller checks admit only tabs).
constexpr ViewId TAB = ViewId::Tab;
constexpr ViewId OTHER = ViewId::TabBar;

// Wraps the given items text in a v1 document; document("") gives
// {"format":"vrel-session-v1","items":{}}.
std::string document(std::string const& items) { return R"({"format":"vrel-session-v1","items":{)" + items + "}}"; }

class SessionCommands : public testing::Test {
protected:
    // The vault sits one folder below data, so a test can check that the folder was never made, or
    // block it by putting a file at data.
    fs::path vault_dir() const { return m_temp.path() / "data" / "br.com.vrel.quivra.windows"; }
    fs::path vault_file() const { return vault_dir() / VAULT_FILE_NAME; }
    VaultAccess access() { return VaultAccess{vault_dir(), m_protector}; }
    LastSeen& ledger() { return m_sessions.last_seen; }
    // Returns a copy of the ledger taken under its lock, so later checks see a snapshot rather
    // than the live ledger.
    LastSeenDocuments seen() { return *m_sessions.last_seen.lock(); }
    // How many callers have an entry.
    std::size_t entries() { return static_cast<std::size_t>(std::ranges::count_if(seen(), [](auto const& entry) { return entry.has_value(); })); }
    // set_seen(caller, std::nullopt) does not remove the entry: it gives the caller an entry whose
    // base is "no vault", the same state a read that found nothing leaves behind.
    void set_seen(ViewId caller, std::optional<std::string> text) { (*m_sessions.last_seen.lock())[caller] = text; }

    Result<std::optional<std::string>> read(ViewId caller) { return read_session(ledger(), access(), caller); }
    Result<void> write(ViewId caller, std::string const& value) { return write_session(ledger(), access(), caller, value); }
    Result<void> clear() { return clear_session(ledger(), access()); }

    // What the vault holds, unsealed by the fake.
    std::string stored() { return read_file(vault_file()).substr(1); }
    void store_raw(std::string const& plain) {
        fs::create_directories(vault_dir());
        write_file(vault_file(), std::string(1, static_cast<char>(FakeProtector::MARK)) + plain);
    }

    TempFolder m_temp;
    FakeProtector m_protector;
    Sessions m_sessions;
};

// The refusal comes before the vault folder is looked at, so nothing is created.
TEST_F(SessionCommands, AWriteWithoutARead_IsRefused) {
    auto written = write(TAB, document(R"("vrel-auth-session":"s")"));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text, SESSION_NOT_READ);
    EXPECT_FALSE(fs::exists(vault_dir()));
}

TEST_F(SessionCommands, ReadingWithoutAVault_AnswersNoneAndCreatesNothing) {
    auto text = read(TAB);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, std::nullopt);
    EXPECT_FALSE(fs::exists(vault_dir()));
    // The outer optional holds a value, meaning TAB has an entry; the inner nullopt records that
    // it read no vault. That entry is what lets TAB write next.
    ASSERT_TRUE(seen()[TAB].has_value());
    EXPECT_EQ(seen()[TAB].value(), std::nullopt);
}

// The submitted text uses another member order and extra spaces; the stored form puts format
// first, orders item keys by bytes and drops the spaces. That same form becomes TAB's base and is
// what another caller reads.
TEST_F(SessionCommands, AfterReadingNone_AWriteStoresTheDocumentInCanonicalForm) {
    ASSERT_TRUE(read(TAB));
    ASSERT_TRUE(write(TAB, R"({ "items": {"vrel-auth-session-user":"u", "vrel-auth-session":"s"}, "format":"vrel-session-v1" })"));
    auto expected = document(R"("vrel-auth-session":"s","vrel-auth-session-user":"u")");
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(seen()[TAB].value(), expected);
    EXPECT_EQ(read(OTHER).value(), expected);
}

// Each write applies its own changes, measured against its own base, to what is stored. TAB's
// change to the session item and OTHER's change to the user item both survive, and OTHER's base
// becomes the merged document.
TEST_F(SessionCommands, ChangesOfTwoTabsToDifferentItems_AreBothKept) {
    store_raw(document(R"("vrel-auth-session":"old","vrel-auth-session-user":"x")"));
    ASSERT_TRUE(read(TAB));
    ASSERT_TRUE(read(OTHER));
    ASSERT_TRUE(write(TAB, document(R"("vrel-auth-session":"A","vrel-auth-session-user":"x")")));
    ASSERT_TRUE(write(OTHER, document(R"("vrel-auth-session":"old","vrel-auth-session-user":"B")")));
    EXPECT_EQ(stored(), document(R"("vrel-auth-session":"A","vrel-auth-session-user":"B")"));
    EXPECT_EQ(seen()[OTHER].value(), stored());
}

// Both callers read "old"; TAB changed it to A, while OTHER, still on base "old", tries B for the
// same item, so the write is refused and the file and OTHER's base stay as they were.
TEST_F(SessionCommands, ConflictingChangesToOneItem_AreRefusedAndLeaveEverything) {
    store_raw(document(R"("vrel-auth-session":"old")"));
    ASSERT_TRUE(read(TAB));
    ASSERT_TRUE(read(OTHER));
    ASSERT_TRUE(write(TAB, document(R"("vrel-auth-session":"A")")));
    auto before = read_file(vault_file());
    auto b_seen = seen()[OTHER].value();

    auto refused = write(OTHER, document(R"("vrel-auth-session":"B")"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, SESSION_CHANGED_ELSEWHERE);
    EXPECT_EQ(read_file(vault_file()), before);
    EXPECT_EQ(seen()[OTHER].value(), b_seen);

    // Submitting A, the value already stored, agrees with TAB's change and is accepted.
    EXPECT_TRUE(write(OTHER, document(R"("vrel-auth-session":"A")")));
}

// OTHER's base is "no vault", so its session B counts as a change against TAB's A and is refused.
// The later write leaves the session item out, which is no change from that empty base, so A is
// kept and the user item is added.
TEST_F(SessionCommands, ATabThatReadNothing_CannotOverwriteAnotherTabsSession) {
    ASSERT_TRUE(read(OTHER));
    ASSERT_TRUE(read(TAB));
    ASSERT_TRUE(write(TAB, document(R"("vrel-auth-session":"A")")));
    EXPECT_EQ(write(OTHER, document(R"("vrel-auth-session":"B")")).error().text, SESSION_CHANGED_ELSEWHERE);
    ASSERT_TRUE(write(OTHER, document(R"("vrel-auth-session-user":"u")")));
    EXPECT_EQ(stored(), document(R"("vrel-auth-session":"A","vrel-auth-session-user":"u")"));
}

// Removing the only item leaves an empty items object; the file is rewritten, not deleted.
TEST_F(SessionCommands, AnItemDroppedByItsReader_IsRemovedAndTheFileKept) {
    store_raw(document(R"("vrel-auth-session":"s")"));
    ASSERT_TRUE(read(TAB));
    ASSERT_TRUE(write(TAB, document("")));
    EXPECT_EQ(stored(), document(""));
}

TEST_F(SessionCommands, AfterAWrite_TheWritersBaseIsTheMergedDocument) {
    store_raw(document(R"("vrel-auth-session":"old","vrel-auth-session-user":"x")"));
    ASSERT_TRUE(read(TAB));
    ASSERT_TRUE(read(OTHER));
    ASSERT_TRUE(write(TAB, document(R"("vrel-auth-session":"A","vrel-auth-session-user":"x")")));
    ASSERT_TRUE(write(OTHER, document(R"("vrel-auth-session":"old","vrel-auth-session-user":"B")")));
    // tab-b's base now holds A's session, so dropping the user keeps A's session.
    ASSERT_TRUE(write(OTHER, document(R"("vrel-auth-session":"A")")));
    EXPECT_EQ(stored(), document(R"("vrel-auth-session":"A")"));
}

// A non-v1 object carrying the tokens is wrapped whole as the text of the session item, escaped as
// a JSON string.
TEST_F(SessionCommands, ALegacyValue_IsStoredAsTheSessionItemHoldingItsWholeText) {
    ASSERT_TRUE(read(TAB));
    std::string legacy = R"({"access_token": "a", "refresh_token": "r"})";
    ASSERT_TRUE(write(TAB, legacy));
    EXPECT_EQ(stored(), R"({"format":"vrel-session-v1","items":{"vrel-auth-session":"{\"access_token\": \"a\", \"refresh_token\": \"r\"}"}})");
}

// The read returns the stored bytes unchanged, and that legacy text becomes the base. Writing the
// same text back therefore changes no item, but it still rewrites the file in v1 form.
TEST_F(SessionCommands, AStoredLegacyDocument_IsReadAsStoredAndReplacedByTheFirstWrite) {
    std::string legacy = R"({"access_token":"a", "refresh_token":"r"})";
    store_raw(legacy);
    EXPECT_EQ(read(TAB).value(), legacy);
    ASSERT_TRUE(write(TAB, legacy));
    EXPECT_EQ(stored(), document(R"("vrel-auth-session":"{\"access_token\":\"a\", \"refresh_token\":\"r\"}")"));
}

// The check is value size > MAX_SESSION_BYTES and runs first: the over-limit text fails even with
// no folder, while the at-limit text passes it and reaches the unresolved folder. With a resolved
// folder, the at-limit text fails next for want of a read.
TEST_F(SessionCommands, SizeLimitIsInclusiveAndCheckedBeforeAnything) {
    VaultAccess unresolved{fail(VAULT_UNAVAILABLE), m_protector};
    std::string at_limit(MAX_SESSION_BYTES, ' ');
    std::string over_limit(MAX_SESSION_BYTES + 1, ' ');
    EXPECT_EQ(write_session(ledger(), unresolved, TAB, over_limit).error().text, SESSION_TOO_LARGE);
    EXPECT_EQ(write_session(ledger(), unresolved, TAB, at_limit).error().text, VAULT_UNAVAILABLE);
    EXPECT_EQ(write(TAB, at_limit).error().text, SESSION_NOT_READ);
}

TEST_F(SessionCommands, AMergedDocumentOverTheLimit_IsRefusedAndNothingStored) {
    store_raw(document(R"("vrel-auth-session":"s")"));
    ASSERT_TRUE(read(TAB));
    auto before = read_file(vault_file());
    // Exactly at the limit as a value; its line breaks double when escaped in the stored item.
    std::string legacy = R"({"access_token":"a","refresh_token":"r"})";
    // The padding brings the value exactly to the limit, so it passes the first check; the merged,
    // encoded document is larger and is refused after the merge, before the file is touched.
    legacy.append(MAX_SESSION_BYTES - legacy.size(), '\n');
    ASSERT_EQ(legacy.size(), MAX_SESSION_BYTES);
    auto refused = write(TAB, legacy);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, SESSION_TOO_LARGE);
    EXPECT_EQ(read_file(vault_file()), before);
}

// Clearing empties the ledger even when there is no file, so TAB's next write is refused until it
// reads again.
TEST_F(SessionCommands, ClearWithoutAVault_SucceedsAndForgetsEveryReader) {
    ASSERT_TRUE(read(TAB));
    ASSERT_TRUE(read(OTHER));
    ASSERT_TRUE(clear());
    EXPECT_EQ(entries(), 0u);
    EXPECT_FALSE(fs::exists(vault_dir()));
    EXPECT_EQ(write(TAB, document("")).error().text, SESSION_NOT_READ);
}

// Only the file is removed; a read afterwards finds no vault and answers nullopt.
TEST_F(SessionCommands, ClearDeletesTheVaultAndLeavesTheFolder) {
    ASSERT_TRUE(read(TAB));
    ASSERT_TRUE(write(TAB, document(R"("vrel-auth-session":"s")")));
    ASSERT_TRUE(clear());
    EXPECT_FALSE(fs::exists(vault_file()));
    EXPECT_TRUE(fs::is_directory(vault_dir()));
    EXPECT_EQ(read(TAB).value(), std::nullopt);
}

// A read hands back stored text it cannot decode. A write must decode that text to merge, so it
// fails with VAULT_FORMAT_INVALID until clear removes the file.
TEST_F(SessionCommands, AnUndecodableStoredDocument_IsReadButBlocksWritesUntilCleared) {
    store_raw("[not a session]");
    EXPECT_EQ(read(TAB).value(), "[not a session]");
    EXPECT_EQ(write(TAB, document("")).error().text, VAULT_FORMAT_INVALID);
    ASSERT_TRUE(clear());
    ASSERT_TRUE(read(TAB));
    EXPECT_TRUE(write(TAB, document("")));
}

// Decoding runs base first, then the stored document, then the submitted text. A "[]" base fails
// as format; with a "no vault" base, the stored number item fails as items; once the stored
// document is valid and empty, "x" fails as format.
TEST_F(SessionCommands, DecodeErrorsComeInTheOrderBaseStoredSubmitted) {
    store_raw(document(R"("vrel-auth-session":1)"));
    set_seen(TAB, "[]");
    EXPECT_EQ(write(TAB, "x").error().text, VAULT_FORMAT_INVALID);
    set_seen(TAB, std::nullopt);
    EXPECT_EQ(write(TAB, "x").error().text, SESSION_ITEMS_INVALID);
    store_raw(document(""));
    EXPECT_EQ(write(TAB, "x").error().text, VAULT_FORMAT_INVALID);
}

// Bytes the protector cannot unseal, and an empty file, fail the read with the access text, and
// TAB keeps the base from its earlier read.
TEST_F(SessionCommands, ADamagedVault_FailsWithTheAccessTextAndKeepsTheReadersBase) {
    store_raw(document(""));
    ASSERT_TRUE(read(TAB));
    write_file(vault_file(), "damaged");
    EXPECT_EQ(read(TAB).error().text, VAULT_ACCESS_FAILED);
    EXPECT_EQ(seen()[TAB].value(), document(""));
    write_file(vault_file(), "");
    EXPECT_EQ(read(TAB).error().text, VAULT_ACCESS_FAILED);
}

// Once unsealed, the plain text must be well-formed UTF-8, or the read fails with SESSION_INVALID.
TEST_F(SessionCommands, PlainBytesThatAreNotUtf8_AreAnInvalidSession) {
    store_raw("{\"access_token\":\"\xFF\"}");
    EXPECT_EQ(read(TAB).error().text, SESSION_INVALID);
}

// With the fake failing, sealing fails before anything is written, so the old bytes remain.
TEST_F(SessionCommands, AFailingProtector_LeavesTheVaultAsItWas) {
    ASSERT_TRUE(read(TAB));
    ASSERT_TRUE(write(TAB, document(R"("vrel-auth-session":"s")")));
    auto before = read_file(vault_file());
    m_protector.failing = true;
    EXPECT_EQ(write(TAB, document("")).error().text, VAULT_ACCESS_FAILED);
    m_protector.failing = false;
    EXPECT_EQ(read_file(vault_file()), before);
}

// A non-empty folder at the temporary file's path makes the temporary write fail; the vault file
// and TAB's base are left unchanged.
TEST_F(SessionCommands, ATemporaryFileThatCannotBeWritten_FailsTheWriteOnly) {
    ASSERT_TRUE(read(TAB));
    ASSERT_TRUE(write(TAB, document(R"("vrel-auth-session":"s")")));
    auto before = read_file(vault_file());
    auto base = seen()[TAB].value();
    fs::create_directories(vault_dir() / VAULT_TEMP_FILE_NAME / "blocker");
    EXPECT_EQ(write(TAB, document("")).error().text, SESSION_NOT_SAVED);
    EXPECT_EQ(read_file(vault_file()), before);
    EXPECT_EQ(seen()[TAB].value(), base);
}

// A file where the data folder belongs stops the vault folder from being made; the read fails, and
// so does a write from a caller given a base.
TEST_F(SessionCommands, AVaultFolderThatCannotBeCreated_IsUnavailable) {
    write_file(m_temp.path() / "data", "a file where a folder belongs");
    EXPECT_EQ(read(TAB).error().text, VAULT_FILE_UNAVAILABLE);
    set_seen(TAB, std::nullopt);
    EXPECT_EQ(write(TAB, document("")).error().text, VAULT_FILE_UNAVAILABLE);
}

// A non-empty folder at the vault file's path can be neither read as a file nor removed; clear
// fails with its own text and keeps the ledger entry.
TEST_F(SessionCommands, AVaultThatCannotBeRead_OrDeleted_GivesItsOwnTexts) {
    fs::create_directories(vault_file() / "inside");
    EXPECT_EQ(read(TAB).error().text, VAULT_FILE_UNAVAILABLE);
    set_seen(TAB, std::nullopt);
    EXPECT_EQ(clear().error().text, SESSION_NOT_CLEARED);
    EXPECT_NE(entries(), 0u);
}

TEST_F(SessionCommands, AnUnresolvedVaultFolder_FailsEveryCommand) {
    // A VaultAccess built from a failed folder result answers every command with that failure's
    // text.
    VaultAccess unresolved{fail(VAULT_UNAVAILABLE), m_protector};
    EXPECT_EQ(read_session(ledger(), unresolved, TAB).error().text, VAULT_UNAVAILABLE);
    EXPECT_EQ(write_session(ledger(), unresolved, TAB, "{}").error().text, VAULT_UNAVAILABLE);
    EXPECT_EQ(clear_session(ledger(), unresolved).error().text, VAULT_UNAVAILABLE);
}

// TAB's write sets only its own base; OTHER's entry still says "no vault", and both entries
// remain.
TEST_F(SessionCommands, AWriteOnlyTouchesItsOwnCallersEntry) {
    ASSERT_TRUE(read(TAB));
    ASSERT_TRUE(read(OTHER));
    ASSERT_TRUE(write(TAB, document(R"("vrel-auth-session":"s")")));
    EXPECT_EQ(seen()[OTHER].value(), std::nullopt);
    EXPECT_EQ(entries(), 2u);
}

// A file of exactly MAX_VAULT_FILE_BYTES is read whole; one byte more is answered as the access
// failure.
TEST(VaultFiles, AFileOverOneMebibyte_IsDamaged) {
    TempFolder temp;
    write_file(temp.path() / VAULT_FILE_NAME, std::string(MAX_VAULT_FILE_BYTES, 'x'));
    auto at_limit = read_vault_file(temp.path());
    ASSERT_TRUE(at_limit);
    EXPECT_EQ((*at_limit)->size(), MAX_VAULT_FILE_BYTES);
    write_file(temp.path() / VAULT_FILE_NAME, std::string(MAX_VAULT_FILE_BYTES + 1, 'x'));
    EXPECT_EQ(read_vault_file(temp.path()).error().text, VAULT_ACCESS_FAILED);
}

// After a replace, the file holds the new bytes, no temporary file remains, and the mode is owner
// read and write only.
TEST(VaultFiles, AReplacedVaultHoldsTheNewBytesWithPrivateMode) {
    TempFolder temp;
    std::string bytes = "new bytes";
    ASSERT_TRUE(replace_vault_file(temp.path(), std::span(reinterpret_cast<std::uint8_t const*>(bytes.data()), bytes.size())));
    EXPECT_EQ(read_file(temp.path() / VAULT_FILE_NAME), bytes);
    EXPECT_FALSE(fs::exists(temp.path() / VAULT_TEMP_FILE_NAME));
    EXPECT_EQ(fs::status(temp.path() / VAULT_FILE_NAME).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// A diagnostic folder wins, and its "session" subfolder is used even when the data folder could
// not be found. Without one, the data folder is used as given, and a failure to find it becomes
// VAULT_UNAVAILABLE.
TEST(VaultDirectory, ADiagnosticRunUsesItsOwnFolder) {
    fs::path diagnostic = "/tmp/vrel-quivra-diagnostic-42";
    EXPECT_EQ(session_vault_dir(diagnostic, fs::path("/home/u/.local/share/x")).value(), diagnostic / "session");
    EXPECT_EQ(session_vault_dir(diagnostic, fail("no data folder")).value(), diagnostic / "session");
    EXPECT_EQ(session_vault_dir(std::nullopt, fs::path("/home/u/.local/share/x")).value(), "/home/u/.local/share/x");
    EXPECT_EQ(session_vault_dir(std::nullopt, fail("no data folder")).error().text, VAULT_UNAVAILABLE);
}

} // namespace
} // namespace vrel::vault
