// The restore journal: its exact text, its reader, and how it reaches and leaves the disk.

#include "core/audio/journal_file.h"
#include "core/audio/journal_record.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vrel::audio {
namespace {

using vrel::test::TempFolder;

// A record shared by several tests. Its helper_started is the largest 64-bit value, so a round
// trip covers the whole range. The identities "2" and "10" differ only in byte order, not number
// order, and the third one holds a backslash and quotes that must be escaped.
JournalRecord sample_record() {
    JournalRecord record;
    record.owner = {4242, 18446744073709551615ull, 7};
    record.originals = {{R"(["srv","2"])", true}, {R"(["srv","10"])", false}, {R"(["a\\b","\"q\""])", false}};
    return record;
}

TEST(JournalText, is_compact_with_identities_in_byte_order) {
    JournalRecord record;
    record.owner = {12, 345, 6};
    record.originals = {{R"(["s","2"])", false}};
    // Fields come in a fixed order: version, owner, originals. Within the owner the order is
    // helper_pid, helper_started, parent_pid. The identity key is itself JSON text, so its quotes
    // are escaped a second time.
    EXPECT_EQ(serialize_record(record),
              R"({"version":1,"owner":{"helper_pid":12,"helper_started":345,"parent_pid":6},"originals":{"[\"s\",\"2\"]":false}})");

    auto text = serialize_record(sample_record());
    // In the output the key ["a\\b","\"q\""] is escaped once more. The search text therefore
    // doubles its backslashes and escapes its quotes.
    auto a = text.find(R"([\"a\\\\b\")");
    auto ten = text.find(R"([\"srv\",\"10\"])");
    auto two = text.find(R"([\"srv\",\"2\"])");
    ASSERT_NE(a, std::string::npos) << text;
    // Byte order puts 'a' before 's', and after "srv" the byte '1' comes before '2'. So "10" comes
    // before "2", even though 2 is the smaller number.
    EXPECT_LT(a, ten);
    EXPECT_LT(ten, two);
    // Compact output has no white space anywhere, and none of the sample identities contain any.
    EXPECT_EQ(text.find_first_of(" \n\t\r"), std::string::npos);
}

TEST(JournalText, reads_back_exactly) {
    auto record = sample_record();
    EXPECT_EQ(deserialize_record(serialize_record(record)), record);
}

TEST(JournalText, array_form_reads_like_the_object_form) {
    // The array form is [version, [helper_pid, helper_started, parent_pid], {originals}]. White
    // space around the whole value is accepted.
    auto record = deserialize_record(R"( [1,[5,6,7],{"x":true}] )");
    ASSERT_TRUE(record.has_value()) << record.error().text;
    EXPECT_EQ(record->owner, (JournalOwner{5, 6, 7}));
    EXPECT_EQ(record->originals, (std::map<std::string, bool>{{"x", true}}));
}

TEST(JournalText, a_repeated_identity_keeps_its_last_value) {
    // Record members may come in any order. A repeated key inside originals is accepted with its
    // later value winning, whereas a repeated record member is refused (see repeated_member).
    auto record = deserialize_record(R"({"originals":{"x":true,"x":false},"owner":[1,2,3],"version":1})");
    ASSERT_TRUE(record.has_value()) << record.error().text;
    EXPECT_EQ(record->originals.at("x"), false);
}

struct BadJournal {
    std::string name;
    std::string content;
    // A part of the reader's error text that must appear in the refusal.
    std::string error_part;
};
// Lets gtest print a case by its name and not by its bytes.
std::ostream& operator<<(std::ostream& out, BadJournal const& c) { return out << c.name; }

class BadJournals : public testing::TestWithParam<BadJournal> {};

TEST_P(BadJournals, are_refused_whole_with_the_readers_text) {
    auto record = deserialize_record(GetParam().content);
    ASSERT_FALSE(record.has_value());
    EXPECT_NE(record.error().text.find(GetParam().error_part), std::string::npos) << record.error().text;
    // Every refusal, whatever its cause, carries a position.
    EXPECT_NE(record.error().text.find(" at line "), std::string::npos) << record.error().text;
}

// A valid owner object that the bad cases reuse, so that each case has only one fault.
constexpr char OWNER[] = R"({"helper_pid":1,"helper_started":2,"parent_pid":3})";

// The number cases sit one past the limit: 4294967296 is 2^32, one above the largest u32, and 256
// is one above the largest u8. A NUL byte does not end the text; it counts as trailing characters.
INSTANTIATE_TEST_SUITE_P(
    Table, BadJournals,
    testing::Values(
        BadJournal{"empty", "", "unexpected end of input"},
        BadJournal{"truncated", std::string(R"({"version":1,"owner":)") + OWNER + R"(,"originals":{"x":tr)", "syntax error"},
        BadJournal{"extra_member", std::string(R"({"version":1,"owner":)") + OWNER + R"(,"originals":{},"more":1})",
                   "unknown field `more`, expected one of `version`, `owner`, `originals`"},
        BadJournal{"repeated_member", std::string(R"({"version":1,"version":1,"owner":)") + OWNER + R"(,"originals":{}})",
                   "duplicate field `version`"},
        BadJournal{"missing_version", std::string(R"({"owner":)") + OWNER + R"(,"originals":{}})", "missing field `version`"},
        BadJournal{"missing_owner_and_originals", R"({"version":1})", "missing field `owner`"},
        BadJournal{"missing_originals", std::string(R"({"version":1,"owner":)") + OWNER + "}", "missing field `originals`"},
        BadJournal{"two_element_array", R"([1,[1,2,3]])", "invalid length 2, expected struct Record with 3 elements"},
        BadJournal{"four_element_array", R"([1,[1,2,3],{},4])", "trailing elements"},
        BadJournal{"trailing_text", std::string(R"({"version":1,"owner":)") + OWNER + R"(,"originals":{}} x)",
                   "trailing characters"},
        BadJournal{"not_a_record", "true", "invalid type: boolean `true`, expected struct Record"},
        BadJournal{"unknown_owner_field", R"({"version":1,"owner":{"pid":1},"originals":{}})",
                   "unknown field `pid`, expected one of `helper_pid`, `helper_started`, `parent_pid`"},
        BadJournal{"owner_not_a_struct", R"({"version":1,"owner":"x","originals":{}})",
                   "invalid type: string \"x\", expected struct Owner"},
        BadJournal{"pid_too_large", R"({"version":1,"owner":[4294967296,1,1],"originals":{}})", "expected u32"},
        BadJournal{"version_too_large", std::string(R"({"version":256,"owner":)") + OWNER + R"(,"originals":{}})",
                   "expected u8"},
        BadJournal{"state_not_a_boolean", std::string(R"({"version":1,"owner":)") + OWNER + R"(,"originals":{"x":1}})",
                   "invalid type: integer `1`, expected a boolean"},
        BadJournal{"nul_and_junk_after_the_record",
                   std::string(R"({"version":1,"owner":)") + OWNER + R"(,"originals":{}})" + std::string(1, '\0') + "junk",
                   "trailing characters"}),
    [](auto const& info) { return info.param.name; });

struct TrailingCase {
    std::string name;
    std::string after; // what follows a whole record
    std::string error; // empty: the record is read
};
std::ostream& operator<<(std::ostream& out, TrailingCase const& c) { return out << c.name; }

class TextAfterTheRecord : public testing::TestWithParam<TrailingCase> {};

// Reading stops at the first character after the record that is not white space.
TEST_P(TextAfterTheRecord, is_refused_as_trailing_characters_where_it_starts) {
    // The key x"} holds a quote and a closing brace. The reader must treat them as string content,
    // so the record ends only at the last brace.
    std::string const record = std::string(R"({"version":1,"owner":)") + OWNER + R"(,"originals":{"x\"}":true}})";
    // Columns count from 1, so the first character after the record is at column record.size() +
    // 1.
    auto const column = [&](std::size_t extra) { return std::to_string(record.size() + extra); };
    auto const& c = GetParam();
    auto expected = c.error;
    // The placeholder "{end+N}" is exactly seven characters long with a one-digit N. For the case
    // " x", N is 2: the space is at size+1, so the x sits at size+2.
    if (auto mark = expected.find("{end+"); mark != std::string::npos)
        expected.replace(mark, 7, column(std::stoul(expected.substr(mark + 5, 1))));
    auto read = deserialize_record(record + c.after);
    if (expected.empty()) {
        // Trailing white space alone, including CR and LF, still lets the record be read.
        EXPECT_TRUE(read.has_value()) << read.error().text;
        return;
    }
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().text, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextAfterTheRecord,
    testing::Values(TrailingCase{"white_space", " \t\r\n", ""},
                    TrailingCase{"a_letter", " x", "trailing characters at line 1 column {end+2}"},
                    TrailingCase{"a_second_record", "{}", "trailing characters at line 1 column {end+1}"},
                    TrailingCase{"a_closing_brace", "}", "trailing characters at line 1 column {end+1}"},
                    TrailingCase{"a_literal", " true", "trailing characters at line 1 column {end+2}"},
                    TrailingCase{"a_string", "\"a}\"", "trailing characters at line 1 column {end+1}"},
                    TrailingCase{"on_a_later_line", "\n\n  7", "trailing characters at line 3 column 3"},
                    TrailingCase{"a_nul_byte", std::string(1, '\0') + "junk",
                                 "trailing characters at line 1 column {end+1}"}),
    [](auto const& info) { return info.param.name; });

TEST(JournalText, a_bare_value_followed_by_text_is_refused_where_the_text_starts) {
    auto const expect_trailing = [](std::string const& text, std::string const& position) {
        auto read = deserialize_record(text);
        ASSERT_FALSE(read.has_value()) << text;
        EXPECT_EQ(read.error().text, "trailing characters at " + position) << text;
    };
    // In every case the reported trailing position wins over the fact that most of these values
    // are not records. For "01", the 0 ends at column 1, so column 2 is reported. In the last
    // text, the ']' inside "]" is string content, so the record closes at column 24 and the extra
    // ']' is at 25.
    expect_trailing("01", "line 1 column 2");
    expect_trailing("-1.5e+3e", "line 1 column 8");
    expect_trailing("nullx", "line 1 column 5");
    expect_trailing("\"a\\\"b\" 1", "line 1 column 8");
    expect_trailing(" [1,[2,3,4],{\"]\":false}]]", "line 1 column 25");
}

TEST(JournalNames, follow_owner_and_match_only_finished_journals) {
    // The name uses only helper_pid and helper_started; parent_pid does not appear in it.
    EXPECT_EQ(journal_file_name({12, 34567, 8}), "active-12-34567.json");
    EXPECT_TRUE(is_journal_name("active-12-34567.json"));
    // A .pending file is an unfinished write, and the "active-" prefix is matched with its case.
    EXPECT_FALSE(is_journal_name("active-12-34567.json.pending"));
    EXPECT_FALSE(is_journal_name("Active-1-2.json"));
    EXPECT_FALSE(is_journal_name("other.json"));
    EXPECT_EQ(pending_path("/d/active-1-2.json"), "/d/active-1-2.json.pending");
}

TEST(WriteJournal, writes_a_private_file_and_leaves_no_temporary) {
    TempFolder folder;
    auto path = folder.file("active-1-2.json");
    // The write goes to the .pending name and is then moved to the final name. Afterwards only the
    // final name remains, with mode 0600.
    ASSERT_TRUE(write_journal(path, sample_record()).has_value());
    EXPECT_EQ(folder.read("active-1-2.json"), serialize_record(sample_record()));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"active-1-2.json"});
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(WriteJournal, with_no_entries_deletes_the_file_and_a_missing_file_is_fine) {
    TempFolder folder;
    auto path = folder.file("active-1-2.json");
    ASSERT_TRUE(write_journal(path, sample_record()).has_value());
    JournalRecord empty;
    // A record with no originals deletes the journal instead of writing it. Deleting a journal
    // that is already absent still succeeds.
    EXPECT_TRUE(write_journal(path, empty).has_value());
    EXPECT_FALSE(folder.exists("active-1-2.json"));
    EXPECT_TRUE(write_journal(path, empty).has_value());
}

TEST(WriteJournal, never_writes_through_a_link_at_the_temporary_name) {
    TempFolder folder;
    folder.write("target", "untouched");
    // A link sitting at the temporary name must make the write fail with the write-stage prefix.
    // The link's target stays as it was and no journal is created.
    ASSERT_EQ(::symlink(folder.file("target").c_str(), folder.file("active-1-2.json.pending").c_str()), 0);
    auto written = write_journal(folder.file("active-1-2.json"), sample_record());
    ASSERT_FALSE(written.has_value());
    EXPECT_TRUE(written.error().text.starts_with("Não foi possível gravar a recuperação de áudio: ")) << written.error().text;
    EXPECT_EQ(folder.read("target"), "untouched");
    EXPECT_FALSE(folder.exists("active-1-2.json"));
}

TEST(WriteJournal, does_not_wait_on_a_fifo_at_the_temporary_name) {
    TempFolder folder;
    ASSERT_EQ(::mkfifo(folder.file("active-1-2.json.pending").c_str(), 0600), 0);
    // Opening a FIFO for writing could block. The write instead returns an error, which keeps this
    // test from hanging.
    auto written = write_journal(folder.file("active-1-2.json"), sample_record());
    ASSERT_FALSE(written.has_value());
    EXPECT_TRUE(written.error().text.starts_with("Não foi possível gravar a recuperação de áudio: "));
}

TEST(WriteJournal, a_failed_move_keeps_the_previous_journal_and_the_next_write_replaces_both) {
    TempFolder folder;
    // A folder at the journal's own name with something inside cannot be replaced by a file.
    auto path = folder.file("active-1-2.json");
    // The move fails because a non-empty folder holds the final name. The error carries the
    // commit-stage prefix, which differs from the write-stage one, and the .pending file is left
    // holding the full text.
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    folder.write("active-1-2.json/keep", "x");
    auto written = write_journal(path, sample_record());
    ASSERT_FALSE(written.has_value());
    EXPECT_TRUE(written.error().text.starts_with("Não foi possível confirmar o diário de restauração: "))
        << written.error().text;
    EXPECT_EQ(folder.read("active-1-2.json.pending"), serialize_record(sample_record()));

    std::filesystem::remove_all(path);
    folder.write("active-1-2.json", "previous");
    // Once the folder is replaced by a plain file, the next write replaces both the leftover
    // .pending and that file, leaving one journal.
    ASSERT_TRUE(write_journal(path, sample_record()).has_value());
    EXPECT_EQ(folder.names(), std::vector<std::string>{"active-1-2.json"});
}

TEST(JournalDirectory, is_created_with_its_parents_privately) {
    TempFolder folder;
    auto directory = folder.file("a/b/audio-recovery");
    // Missing parents are created, and the last folder gets mode 0700 exactly. Calling again on an
    // existing folder succeeds, but a regular file at the path, or above it, is refused.
    ASSERT_TRUE(create_journal_directory(directory).has_value());
    struct stat status {};
    ASSERT_EQ(::stat(directory.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_TRUE(create_journal_directory(directory).has_value()); // already there
    folder.write("plain", "x");
    EXPECT_FALSE(create_journal_directory(folder.file("plain")).has_value());
    EXPECT_FALSE(create_journal_directory(folder.file("plain/below")).has_value());
}

struct EntryCase {
    std::string name;
    // Builds the entry under test at the journal's path; the folder is passed in so the entry can
    // point at other files.
    std::function<void(TempFolder const&, std::string const&)> make;
    std::string expected_error;
};
std::ostream& operator<<(std::ostream& out, EntryCase const& c) { return out << c.name; }

class JournalEntries : public testing::TestWithParam<EntryCase> {};

TEST_P(JournalEntries, that_are_not_regular_files_are_refused_without_waiting) {
    TempFolder folder;
    GetParam().make(folder, folder.file("active-1-2.json"));
    // read_journal_file takes the folder and the bare name. A link is refused even when it leads
    // to a regular file, and a FIFO is refused without being waited on.
    auto content = read_journal_file(folder.path(), "active-1-2.json");
    ASSERT_FALSE(content.has_value());
    EXPECT_EQ(content.error().text, GetParam().expected_error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JournalEntries,
    testing::Values(
        EntryCase{"fifo", [](auto const&, auto const& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
                  UNEXPECTED_ENTRY},
        EntryCase{"folder", [](auto const&, auto const& path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); },
                  UNEXPECTED_ENTRY},
        EntryCase{"link_to_a_file",
                  [](auto const& folder, auto const& path) {
                      folder.write("real", "{}");
                      ASSERT_EQ(::symlink(folder.file("real").c_str(), path.c_str()), 0);
                  },
                  UNEXPECTED_ENTRY},
        EntryCase{"dangling_link",
                  [](auto const&, auto const& path) { ASSERT_EQ(::symlink("/nonexistent/x", path.c_str()), 0); },
                  UNEXPECTED_ENTRY},
        EntryCase{"oversized",
                  [](auto const&, auto const& path) {
                      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                      ASSERT_GE(fd, 0);
                      // ftruncate makes a file one byte over MAX_JOURNAL_BYTES without writing
                      // data. The refusal then carries the system's file-too-large text.
                      ASSERT_EQ(::ftruncate(fd, MAX_JOURNAL_BYTES + 1), 0);
                      ::close(fd);
                  },
                  "File too large (os error 27)"}),
    [](auto const& info) { return info.param.name; });

TEST(JournalListing, names_only_journals_and_tells_a_missing_folder) {
    TempFolder folder;
    folder.write("active-1-2.json", "{}");
    folder.write("active-1-2.json.pending", "{}");
    folder.write("notes.txt", "");
    // The result is two-layered: the outer layer is the listing error, and an inner nullopt means
    // the folder does not exist. The .pending file and other names are left out.
    auto names = list_journal_names(folder.path());
    ASSERT_TRUE(names.has_value());
    ASSERT_TRUE(names->has_value());
    EXPECT_EQ(**names, std::vector<std::string>{"active-1-2.json"});
    auto missing = list_journal_names(folder.file("absent"));
    ASSERT_TRUE(missing.has_value());
    EXPECT_FALSE(missing->has_value());
}

} // namespace
} // namespace vrel::audio
