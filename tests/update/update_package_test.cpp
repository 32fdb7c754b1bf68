/*
 * Checks that read_update_package accepts only an archive holding exactly one regular, non-empty
 * file named vrel-quivra at the archive's top level, and returns that file's bytes. make_archive
 * builds each archive in memory with libzip from Entry values, so every test controls each entry's
 * name, content, host system and attribute bits. Parameterised suites cover the host systems that
 * are accepted and the archives that must be refused. A last test damages stored bytes to show
 * that a bad entry checksum is refused.
 */
#include "platform/update/update_package.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace vrel::update::test {
namespace {

// MS-DOS attribute bits of the external attributes' low byte.
constexpr zip_uint32_t DOS_VOLUME = 0x08;
constexpr zip_uint32_t DOS_FOLDER = 0x10;
constexpr zip_uint32_t DOS_ARCHIVE = 0x20;
// Windows: a reparse point (a link or a junction).
constexpr zip_uint32_t WINDOWS_REPARSE_POINT = 0x400;

// One archive entry as make_archive writes it. The defaults describe a Unix regular file with mode
// 0755 and no MS-DOS bits.
struct Entry {
    std::string name;
    std::string content;
    mode_t mode = S_IFREG | 0755; // the upper half of the external attributes
    bool directory = false;
    zip_uint8_t made_by = ZIP_OPSYS_UNIX;
    zip_uint32_t dos_attributes = 0; // the lower half
};

// A ZIP archive made in memory with libzip.
std::vector<std::uint8_t> make_archive(std::vector<Entry> const& entries) {
    // libzip writes nothing for an archive without entries: the end record alone is one.
    if (entries.empty()) {
        // An end-of-central-directory record is 22 bytes long. Zeroing everything after the
        // signature records zero entries and no comment.
        std::vector<std::uint8_t> end_record(22, 0);
        end_record[0] = 'P', end_record[1] = 'K', end_record[2] = 5, end_record[3] = 6;
        return end_record;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The extra reference keeps the buffer alive after zip_close, so the written archive can still
    // be read back from it.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (auto const& entry : entries) {
        zip_int64_t index;
        if (entry.directory) {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // With freep set to 0, libzip points at entry.content without taking ownership.
            // entries outlives zip_close, so the data is still there when it is written.
            zip_source_t* data = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
            index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
            // Stored as is, so a test can find and damage the content.
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
        EXPECT_GE(index, 0) << entry.name;
        // The mode goes in the high 16 bits and the MS-DOS bits in the low ones. For example,
        // S_IFREG | 0755 is 0x81ED, so with DOS_ARCHIVE the value becomes 0x81ED0020.
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, entry.made_by,
                                         (static_cast<zip_uint32_t>(entry.mode) << 16) | entry.dos_attributes);
    }
    // zip_close is the call that writes the archive into the buffer. The buffer only holds the
    // finished bytes after it succeeds.
    EXPECT_EQ(zip_close(archive), 0);
    // The source has to be opened again before the written bytes can be measured and copied out.
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    auto size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

std::string const PROGRAM = "#!/bin/sh\necho new program\n";

// The plain case: one Unix regular file with the right name comes back with exactly the bytes that
// went in.
TEST(UpdatePackage, GivesTheProgramFileOfAnArchiveWithThatOneEntry) {
    auto program = read_update_package(make_archive({{"vrel-quivra", PROGRAM}}));
    ASSERT_TRUE(program.has_value()) << program.error().text;
    EXPECT_EQ(std::string(program->begin(), program->end()), PROGRAM);
}

// Archives made elsewhere than on Unix may carry no Unix mode: their entry is the regular file it
// names when its MS-DOS attributes say so.
struct MadeByCase {
    char const* name;
    Entry entry;
};

class UpdatePackageMadeBy : public ::testing::TestWithParam<MadeByCase> {};

TEST_P(UpdatePackageMadeBy, TakesARegularFile) {
    auto program = read_update_package(make_archive({GetParam().entry}));
    ASSERT_TRUE(program.has_value()) << program.error().text;
    EXPECT_EQ(std::string(program->begin(), program->end()), PROGRAM);
}

// The msdos and ntfs cases have no Unix mode at all, so they are accepted only through
// DOS_ARCHIVE. ntfs_with_a_unix_mode carries both kinds of attributes. macos carries a mode and no
// MS-DOS bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdatePackageMadeBy,
    ::testing::Values(MadeByCase{"unix", {"vrel-quivra", PROGRAM, S_IFREG | 0644}},
                      MadeByCase{"msdos", {"vrel-quivra", PROGRAM, 0, false, ZIP_OPSYS_DOS, DOS_ARCHIVE}},
                      MadeByCase{"ntfs", {"vrel-quivra", PROGRAM, 0, false, ZIP_OPSYS_WINDOWS_NTFS, DOS_ARCHIVE}},
                      MadeByCase{"ntfs_with_a_unix_mode",
                                 {"vrel-quivra", PROGRAM, S_IFREG | 0755, false, ZIP_OPSYS_WINDOWS_NTFS, DOS_ARCHIVE}},
                      MadeByCase{"macos", {"vrel-quivra", PROGRAM, S_IFREG | 0755, false, ZIP_OPSYS_OS_X}}),
    [](auto const& info) { return std::string(info.param.name); });

struct RefusalCase {
    char const* name;
    std::vector<Entry> entries;
};

class UpdatePackageRefusal : public ::testing::TestWithParam<RefusalCase> {};

// A size cap of 1024 bytes is passed here, so over_the_cap can fail on content that is only one
// byte too large.
TEST_P(UpdatePackageRefusal, IsRefused) {
    auto archive = make_archive(GetParam().entries);
    EXPECT_FALSE(read_update_package(archive, 1024).has_value());
}

// The cases cover a wrong entry count, a non-regular kind seen through either the Unix mode or the
// MS-DOS bits, an empty file, a missing file type, an unsafe or different name, and size.
// a_folder_made_on_unix_by_its_msdos_bit shows that a folder bit is refused even when the Unix
// mode says regular file.
INSTANTIATE_TEST_SUITE_P(Cases, UpdatePackageRefusal,
                         ::testing::Values(RefusalCase{"empty", {}},
                                           RefusalCase{"two_entries", {{"vrel-quivra", PROGRAM}, {"README", "x"}}},
                                           RefusalCase{"the_program_twice_in_folders",
                                                       {{"vrel-quivra", PROGRAM}, {"bin/vrel-quivra", PROGRAM}}},
                                           RefusalCase{"a_link", {{"vrel-quivra", "/bin/sh", S_IFLNK | 0777}}},
                                           RefusalCase{"a_folder", {{"vrel-quivra/", "", S_IFDIR | 0755, true}}},
                                           RefusalCase{"a_device", {{"vrel-quivra", "", S_IFCHR | 0644}}},
                                           RefusalCase{"an_empty_file", {{"vrel-quivra", ""}}},
                                           RefusalCase{"a_unix_entry_of_no_kind", {{"vrel-quivra", PROGRAM, 0755}}},
                                           RefusalCase{"a_unix_entry_without_any_mode", {{"vrel-quivra", PROGRAM, 0}}},
                                           RefusalCase{"a_link_made_on_macos",
                                                       {{"vrel-quivra", "/bin/sh", S_IFLNK | 0777, false,
                                                         ZIP_OPSYS_OS_X}}},
                                           RefusalCase{"a_link_made_on_ntfs",
                                                       {{"vrel-quivra", "/bin/sh", S_IFLNK | 0777, false,
                                                         ZIP_OPSYS_WINDOWS_NTFS, DOS_ARCHIVE}}},
                                           RefusalCase{"a_folder_made_on_msdos",
                                                       {{"vrel-quivra", PROGRAM, 0, false, ZIP_OPSYS_DOS, DOS_FOLDER}}},
                                           RefusalCase{"a_volume_label_made_on_msdos",
                                                       {{"vrel-quivra", PROGRAM, 0, false, ZIP_OPSYS_DOS, DOS_VOLUME}}},
                                           RefusalCase{"a_folder_made_on_unix_by_its_msdos_bit",
                                                       {{"vrel-quivra", PROGRAM, S_IFREG | 0755, false, ZIP_OPSYS_UNIX,
                                                         DOS_FOLDER}}},
                                           RefusalCase{"a_reparse_point_made_on_ntfs",
                                                       {{"vrel-quivra", PROGRAM, 0, false, ZIP_OPSYS_WINDOWS_NTFS,
                                                         DOS_ARCHIVE | WINDOWS_REPARSE_POINT}}},
                                           RefusalCase{"another_name", {{"vrel-quivra.exe", PROGRAM}}},
                                           RefusalCase{"a_path_with_a_slash", {{"bin/vrel-quivra", PROGRAM}}},
                                           RefusalCase{"a_path_that_climbs", {{"../vrel-quivra", PROGRAM}}},
                                           RefusalCase{"an_absolute_path", {{"/vrel-quivra", PROGRAM}}},
                                           RefusalCase{"over_the_cap", {{"vrel-quivra", std::string(1025, 'x')}}}),
                         [](auto const& info) { return std::string(info.param.name); });

TEST(UpdatePackage, RefusesWhatIsNoArchiveAndADamagedEntry) {
    EXPECT_FALSE(read_update_package(std::vector<std::uint8_t>{'n', 'o', 't'}).has_value());
    auto archive = make_archive({{"vrel-quivra", PROGRAM, S_IFREG | 0755}});
    // The content is stored as is: changing one of its bytes breaks only the entry's CRC.
    std::string text(archive.begin(), archive.end());
    // The content can be found verbatim only because the entry was stored without compression.
    auto at = text.find("echo new program");
    ASSERT_NE(at, std::string::npos);
    // Flipping bit 0x20 turns 'e' into 'E'. The archive keeps its size and structure, and only the
    // entry's CRC check can catch the change.
    archive[at] ^= 0x20;
    EXPECT_FALSE(read_update_package(archive).has_value());
}

} // namespace
} // namespace vrel::update::test
