#include "platform/update/update_package.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace vrel::update::test {
namespace {

struct Entry {
    std::string name;
    std::string content;
    mode_t mode = S_IFREG | 0755; // 0: no Unix attributes
    bool directory = false;
};

// A ZIP archive made in memory with libzip.
std::vector<std::uint8_t> make_archive(std::vector<Entry> const& entries) {
    // libzip writes nothing for an archive without entries: the end record alone is one.
    if (entries.empty()) {
        std::vector<std::uint8_t> end_record(22, 0);
        end_record[0] = 'P', end_record[1] = 'K', end_record[2] = 5, end_record[3] = 6;
        return end_record;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (auto const& entry : entries) {
        zip_int64_t index;
        if (entry.directory) {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* data = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
            index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
            // Stored as is, so a test can find and damage the content.
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
        EXPECT_GE(index, 0) << entry.name;
        if (entry.mode != 0)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(entry.mode) << 16);
    }
    EXPECT_EQ(zip_close(archive), 0);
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

TEST(UpdatePackage, GivesTheProgramFileOfAnArchiveWithThatOneEntry) {
    auto program = read_update_package(make_archive({{"vrel-quivra", PROGRAM}}));
    ASSERT_TRUE(program.has_value()) << program.error().text;
    EXPECT_EQ(std::string(program->begin(), program->end()), PROGRAM);
}

TEST(UpdatePackage, TakesAnEntryWithoutUnixAttributesAsTheRegularFileItNames) {
    auto program = read_update_package(make_archive({{"vrel-quivra", PROGRAM, 0}}));
    ASSERT_TRUE(program.has_value()) << program.error().text;
}

struct RefusalCase {
    char const* name;
    std::vector<Entry> entries;
};

class UpdatePackageRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(UpdatePackageRefusal, IsRefused) {
    auto archive = make_archive(GetParam().entries);
    EXPECT_FALSE(read_update_package(archive, 1024).has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdatePackageRefusal,
                         ::testing::Values(RefusalCase{"empty", {}},
                                           RefusalCase{"two_entries", {{"vrel-quivra", PROGRAM}, {"README", "x"}}},
                                           RefusalCase{"the_program_twice_in_folders",
                                                       {{"vrel-quivra", PROGRAM}, {"bin/vrel-quivra", PROGRAM}}},
                                           RefusalCase{"a_link", {{"vrel-quivra", "/bin/sh", S_IFLNK | 0777}}},
                                           RefusalCase{"a_folder", {{"vrel-quivra/", "", S_IFDIR | 0755, true}}},
                                           RefusalCase{"a_device", {{"vrel-quivra", "", S_IFCHR | 0644}}},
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
    auto at = text.find("echo new program");
    ASSERT_NE(at, std::string::npos);
    archive[at] ^= 0x20;
    EXPECT_FALSE(read_update_package(archive).has_value());
}

} // namespace
} // namespace vrel::update::test
